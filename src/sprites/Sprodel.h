// A sprite of modules, frames and animations cut from one multi-palette picture, with its loader and painter.
#pragma once
#include "shell/Types.h"

class Graphics;
class ImageExt;

class Sprodel {
public:
    Sprodel();
    ~Sprodel();
    Sprodel(const Sprodel&) = delete;
    Sprodel& operator=(const Sprodel&) = delete;

    // Parses the description element of length bytes at buffer + offset; a damaged or short
    // element is refused whole and leaves the sprite without a description. Bytes after the
    // last block are ignored.
    bool loadAnims(const byte* buffer, int offset, int length);
    // Loads the picture element of length bytes at buffer + offset.
    bool loadImage(const byte* buffer, int offset, int length, boolean bCachePal);
    void cleanUpAnims();
    void cleanUpImage();

    void paintFrame(Graphics* g, int frmId, int posX, int posY, int flags);
    void paintFrame(Graphics* g, int frmId, int posX, int posY, int flags, bool useAnchorPoint);
    void paintFrameImpl(Graphics* g, int frmId, int posX, int posY, int flags, boolean useAnchorPoint);
    void paintAnimFrame(Graphics* g, int anim, int frame, int posX, int posY, int flags);
    void paintModule(Graphics* g, int module, int posX, int posY, int flags);

    // Metrics answer 0 for an index out of range.
    int getFramePosX(int frame) const;
    int getFramePosY(int frame) const;
    int getFrameWidth(int frame) const;
    int getFrameHeight(int frame) const;
    int getFrameModuleX(int frame, int entry) const;
    int getFrameModuleY(int frame, int entry) const;

    int16 m_nFlags = 0;
    int16 m_nModules = 0;
    int16* m_pAryModuleX = nullptr;
    int16* m_pAryModuleY = nullptr;
    int16* m_pAryModuleW = nullptr;
    int16* m_pAryModuleH = nullptr;
    int16 m_nFrames = 0;
    int8* m_pAryFrameX = nullptr;
    int8* m_pAryFrameY = nullptr;
    int16* m_pAryFrameW = nullptr;
    int16* m_pAryFrameH = nullptr;
    int16* m_pAryFrameModulesCount = nullptr;
    int16** m_pAryFrameModuleIndex = nullptr;
    int16** m_pAryFrameModuleX = nullptr;
    int8** m_pbAryFrameModuleX = nullptr;
    int16** m_pAryFrameModuleY = nullptr;
    int8** m_pbAryFrameModuleY = nullptr;
    int8** m_pAryFrameModuleFlags = nullptr;
    int16 m_nAnimations = 0;
    int16* m_pAryAnimFrames = nullptr;
    int16** m_pAryAnimFrameIndex = nullptr;
    int16** m_pAryAnimFrameOffsetX = nullptr;
    int16** m_pAryAnimFrameOffsetY = nullptr;
    int16** m_pAryAnimFrameTicks = nullptr;
    int8** m_pAryAnimFrameFlags = nullptr;
    int16 m_nMappings = 0;
    int16** m_pAryModuleMappings = nullptr;
    int16 m_nCurrentMapping = 0;
    int m_nCurrentPal = 0;
    ImageExt* m_pImage = nullptr;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // Entry flag bits.
    static constexpr int kEntryFlipX = 1;
    static constexpr int kEntryFlipY = 2;
    static constexpr int kEntryHyperframe = 4;
    // Most entries one frame may expand to through its hyperframes, the hyperframe entries
    // included; more means a damaged element.
    static constexpr int kMaxExpandedEntries = 4096;

private:
    class Reader;
    const char* parseAnims(Reader& in);
    const char* parseFrames(Reader& in);
    const char* parseAnimations(Reader& in);
    const char* parseMappings(Reader& in);
    const char* checkHyperframes();
    bool hasFrame(int frame) const;
    bool isModuleInPicture(int module) const;
};
