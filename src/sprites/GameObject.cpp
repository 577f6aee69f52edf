// A positioned, animated instance of a sprite: fixed-point position and the animation it plays.
#include "sprites/GameObject.h"
#include "sprites/Sprodel.h"
#include <climits>

GameObject::GameObject(int type, Sprodel* sprite) : m_nType(static_cast<int8>(type)), m_pSprite(sprite) {}

namespace {
constexpr int kFractionOne = 1 << 10;

// Whole pixels to fixed point; a position beyond what the fixed point holds stops at its edge.
int toFixed(int pixels)
{
    const int limit = INT_MAX / kFractionOne;
    return (pixels > limit ? limit : pixels < -limit ? -limit : pixels) * kFractionOne;
}
}

void GameObject::setPosition(int x, int y)
{
    // A multiplication rather than a shift, which negative positions would make undefined.
    m_nX = toFixed(x);
    m_nY = toFixed(y);
}

void GameObject::setAnim(short anim)
{
    if (anim == m_nAnim)
        return;
    m_nAnim = anim;
    resetAnim();
}

void GameObject::resetAnim()
{
    m_nAnimTime = 0;
    m_nAnimFrame = 0;
    m_nAnimFrameTime = 0;
    m_bAnimEnded = false;
}

void GameObject::update()
{
    if (m_nFlags & kFreezeUpdate)
        return;
    m_nOldX = m_nX;
    m_nOldY = m_nY;
    if (!(m_nFlags & kFreezeAnim))
        updateAnim();
}

void GameObject::updateAnim()
{
    // An animation or step the sprite does not hold is not played.
    if (!m_pSprite || m_nAnim < 0 || m_nAnim >= m_pSprite->m_nAnimations || !m_pSprite->m_pAryAnimFrames
        || m_nAnimFrame < 0 || m_nAnimFrame >= m_pSprite->m_pAryAnimFrames[m_nAnim])
        return;
    const int ticks = m_pSprite->m_pAryAnimFrameTicks[m_nAnim][m_nAnimFrame];
    if (ticks == 0) {
        m_nAnimTime = 0;
        m_bAnimEnded = true;
        return;
    }
    ++m_nAnimTime;
    if (++m_nAnimFrameTime < ticks)
        return;
    m_nAnimFrameTime = 0;
    if (++m_nAnimFrame >= m_pSprite->m_pAryAnimFrames[m_nAnim]) {
        m_bAnimEnded = true;
        m_nAnimTime = 0;
        m_nAnimFrame = 0;
        m_nAnimFrameTime = 0;
    }
    updatePositionFromOffset();
}

void GameObject::updatePositionFromOffset() {}

void GameObject::paint(Graphics* g)
{
    if (m_pSprite && m_nAnim != -1)
        m_pSprite->paintAnimFrame(g, m_nAnim, m_nAnimFrame, m_nX >> 10, m_nY >> 10, m_nFlags);
}
