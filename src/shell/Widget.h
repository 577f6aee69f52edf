// The main window: owns the frame timer and forwards every event to the game object.
#pragma once
#include <QBasicTimer>
#include <QWidget>

class Widget : public QWidget {
    Q_OBJECT
public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    void startApp();
    void startUpdates();
    void stopUpdates();
    bool updatesAreActive() const { return updatesActive; }

    // 1000 / 16 in integers: a target of 16 frames a second.
    static constexpr int kFrameIntervalMs = 1000 / 16;

public slots:
    void updateApp();

protected:
    void timerEvent(QTimerEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool updatesActive = false;
    QBasicTimer ticker;
};
