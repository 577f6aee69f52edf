// The resource pack reader: numbered elements of a package, raw or gzip-compressed, as new byte arrays.
#pragma once
#include "resources/GZip.h"
#include "shell/Types.h"

class InputStream;

// Component arrays of the packages: the first global element index of each file, then one past
// the last element, closed by -1.
extern const int aryPACKAGE_RES[];
extern const int aryPACKAGE_SPRODEL[];
extern const int aryPACKAGE_SOUNDS[];
extern const int aryPACKAGE_TEXTS[];
extern const int aryPACKAGE_FONTS[];

class ResourceManager {
public:
    ResourceManager() = default;
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void resManagerInit(const char* prefix, int count, const int* components);
    // A new array with the element's bytes (the caller deletes it with delete[]), its size in
    // *length when given (for a gzip element the bytes decoded, which may fall short of the size
    // the pack states); null with a debug line when the element cannot be read whole.
    byte* resManagerRead(int index, int* length = nullptr);
    // The element's decompressed size, or -1 when it cannot be read.
    int sizeOfElement(int index);
    void resManagerClose();

    // Marks a stream position as lost: larger than any element start, so the next read seeks.
    static constexpr int kPositionLost = 0x0FFFFFFF;
    // No element of the game comes near this; a larger stated size is damage.
    static constexpr int kMaxElementSize = 64 * 1024 * 1024;

    int streamPosition() const { return m_iStreamPos; }
    int seekCount() const { return m_iSeeks; }

private:
    bool initCurrentFileDatas(int index);
    // Moves the stream to the element's start and reads its compression flag.
    bool positionAtElement(int k, int* flag);

    GZip gzip;
    char m_sFilenamePrefix[128] = {};
    char m_sFilename[128] = {};
    int m_iCount = 0;
    int* m_aryComponents = nullptr;
    int m_iComponentsCount = 0;
    int m_iCurrentFile = -1;
    int m_iCurrentCounter = 0;
    int* m_aryElementStartingPosition = nullptr;
    int* m_aryElementLength = nullptr;
    InputStream* m_pStream = nullptr;
    int m_iStreamPos = kPositionLost;
    // The element index of the open file's first element.
    int m_iFirstIndex = 0;
    int m_iSeeks = 0;
};
