// The resource pack reader: numbered elements of a package, raw or gzip-compressed, as new byte arrays.
#include "resources/ResourceManager.h"
#include "resources/InputStream.h"
#include "resources/Utils.h"
#include "shell/Log.h"
#include <QDebug>
#include <cstdio>
#include <cstring>

// Serves numbered elements out of packages split over one or more files. resManagerInit has to
// come first, because it stores the name prefix and the component array; a read or size query then
// maps the global index to a file, opens that file unless it is already current, loads its length
// table and moves the stream to the element. The stream and table stay open between calls, so
// m_iStreamPos must either match the real stream position or hold kPositionLost.
const int aryPACKAGE_RES[] = {0, 1, -1};
const int aryPACKAGE_SPRODEL[] = {0, 20, -1};
const int aryPACKAGE_SOUNDS[] = {0, 20, -1};
const int aryPACKAGE_TEXTS[] = {0, 6, -1};
const int aryPACKAGE_FONTS[] = {0, 7, -1};

ResourceManager::~ResourceManager() { resManagerClose(); }

void ResourceManager::resManagerInit(const char* prefix, int count, const int* components)
{
    resManagerClose();
    std::snprintf(m_sFilenamePrefix, sizeof m_sFilenamePrefix, "%s", prefix);
    m_iCount = count;
    int n = 0;
    // The array must end in -1, which is not counted: {0, 20, -1} gives n = 2.
    while (components[n] != -1)
        ++n;
    m_iComponentsCount = n;
    if (n > 0) {
        m_aryComponents = new int[n];
        std::memcpy(m_aryComponents, components, sizeof(int) * n);
    }
    m_iCurrentFile = -1;
}

// Forgets the component array along with the open file, so later reads fail until resManagerInit
// runs again. The nulled pointers make a repeated call harmless.
void ResourceManager::resManagerClose()
{
    delete[] m_aryComponents;
    m_aryComponents = nullptr;
    m_iComponentsCount = 0;
    delete[] m_aryElementStartingPosition;
    m_aryElementStartingPosition = nullptr;
    delete[] m_aryElementLength;
    m_aryElementLength = nullptr;
    m_iCurrentCounter = 0;
    delete m_pStream;
    m_pStream = nullptr;
    m_iCurrentFile = -1;
    m_iStreamPos = kPositionLost;
}

bool ResourceManager::initCurrentFileDatas(int index)
{
    int f = -1;
    // Two neighbouring entries bound one file, the upper one excluded: {0, 20, -1} describes file
    // 0 with elements 0 to 19, and index 20 is refused.
    for (int i = 0; i + 1 < m_iComponentsCount; ++i)
        if (m_aryComponents[i] <= index && index < m_aryComponents[i + 1]) {
            f = i;
            break;
        }
    if (f < 0) {
        qCDebug(lcVyrnox, "resource element %d lies outside package %s", index, m_sFilenamePrefix);
        return false;
    }
    // A file that failed to open or had a bad table stays current with a null stream, so asking
    // for it again fails here without another attempt.
    if (f == m_iCurrentFile)
        return m_pStream != nullptr;

    m_iCurrentFile = f;
    m_iFirstIndex = m_aryComponents[f];
    m_iCurrentCounter = m_aryComponents[f + 1] - m_aryComponents[f];
    delete[] m_aryElementStartingPosition;
    delete[] m_aryElementLength;
    m_aryElementStartingPosition = new int[m_iCurrentCounter];
    m_aryElementLength = new int[m_iCurrentCounter];
    std::snprintf(m_sFilename, sizeof m_sFilename, "%s%d.bar", m_sFilenamePrefix, f);
    delete m_pStream;
    m_pStream = new InputStream();
    qCDebug(lcVyrnox, "OPEN %s", m_sFilename);
    if (!m_pStream->open(m_sFilename)) {
        delete m_pStream;
        m_pStream = nullptr;
        return false;
    }
    // The length table, then each element right after the previous one; a table that does not
    // fit the file marks the pack as damaged and leaves it closed.
    bool ok = m_pStream->size() >= 4u * static_cast<uint32_t>(m_iCurrentCounter);
    // Kept in 64 bits so that adding a corrupt, huge length cannot overflow before the comparison
    // with the file size. With 20 elements the first starts at byte 80; if it is 100 bytes long,
    // the second starts at 180.
    long long start = 4LL * m_iCurrentCounter;
    for (int i = 0; ok && i < m_iCurrentCounter; ++i) {
        m_aryElementLength[i] = Utils::readINT32(m_pStream, &ok);
        m_aryElementStartingPosition[i] = static_cast<int>(start);
        ok = ok && m_aryElementLength[i] >= 0 && start + m_aryElementLength[i] <= m_pStream->size();
        start += m_aryElementLength[i];
    }
    if (!ok) {
        qCDebug(lcVyrnox, "resource pack %s is damaged: its length table does not fit the file", m_sFilename);
        delete m_pStream;
        m_pStream = nullptr;
        return false;
    }
    m_iStreamPos = 4 * m_iCurrentCounter;
    return true;
}

// Going forward skips and going back seeks; a lost position compares larger than the start, so it
// takes the seek branch. Reading the flag moves the stream but not m_iStreamPos, so the caller
// must set that afterwards.
bool ResourceManager::positionAtElement(int k, int* flag)
{
    const int start = m_aryElementStartingPosition[k];
    if (m_aryElementLength[k] < 1) {
        qCDebug(lcVyrnox, "resource element %d of %s is empty", m_iFirstIndex + k, m_sFilename);
        return false;
    }
    if (start > m_iStreamPos) {
        m_pStream->skip(start - m_iStreamPos);
    } else if (start < m_iStreamPos) {
        m_pStream->seek(start);
        ++m_iSeeks;
    }
    *flag = m_pStream->read();
    return true;
}

byte* ResourceManager::resManagerRead(int index, int* length)
{
    if (length)
        *length = 0;
    if (!initCurrentFileDatas(index))
        return nullptr;
    const int k = index - m_iFirstIndex;
    const int L = m_aryElementLength[k];
    const int start = m_aryElementStartingPosition[k];
    int flag = 0;
    if (!positionAtElement(k, &flag))
        return nullptr;

    if (flag == 0) {
        // An element of length 1 is a flag byte alone: no array is made, got matches L - 1 at 0,
        // and the caller gets null with length 0.
        byte* data = L > 1 ? new byte[L - 1] : nullptr;
        const int got = data ? m_pStream->read(data, 0, L - 1) : 0;
        m_iStreamPos = start + 1 + (got > 0 ? got : 0);
        if (got != L - 1) {
            qCDebug(lcVyrnox, "resource element %d of %s is cut short", index, m_sFilename);
            delete[] data;
            return nullptr;
        }
        if (length)
            *length = L - 1;
        return data;
    }

    // Set before the reads below so that every return path, failed or not, makes the next read
    // seek.
    m_iStreamPos = kPositionLost;
    // The flag byte and the four-byte size take 5 bytes, so an element of 105 bytes carries a
    // 100-byte gzip member.
    bool ok = L >= 5;
    const int size = ok ? Utils::readINT32(m_pStream, &ok) : 0;
    if (!ok || size <= 0 || size > kMaxElementSize) {
        qCDebug(lcVyrnox, "resource element %d of %s is damaged: bad stored size", index, m_sFilename);
        return nullptr;
    }
    byte* data = new byte[size];
    byte* member = new byte[L - 5];
    // Goes in as the capacity of data and comes back as the number of bytes decoded.
    unsigned int written = static_cast<unsigned int>(size);
    ok = data && member && m_pStream->read(member, 0, L - 5) == L - 5
         && gzip.decompress(data, &written, member, static_cast<unsigned int>(L - 5)) == 1;
    delete[] member;
    if (!ok) {
        // A damaged member yields no data rather than a half-decoded buffer taken for the element.
        qCDebug(lcVyrnox, "resource element %d of %s is damaged: it does not decompress", index, m_sFilename);
        delete[] data;
        return nullptr;
    }
    // Another writer may state more than the member holds: the bytes decoded are the element.
    if (length)
        *length = static_cast<int>(written);
    return data;
}

int ResourceManager::sizeOfElement(int index)
{
    if (!initCurrentFileDatas(index))
        return -1;
    const int k = index - m_iFirstIndex;
    int flag = 0;
    const bool positioned = positionAtElement(k, &flag);
    // The flag, and perhaps the size, is consumed here, so a following resManagerRead of the same
    // element has to seek back.
    m_iStreamPos = kPositionLost;
    if (!positioned)
        return -1;
    if (flag == 0)
        return m_aryElementLength[k] - 1;
    bool ok = m_aryElementLength[k] >= 5;
    const int size = ok ? Utils::readINT32(m_pStream, &ok) : 0;
    return ok ? size : -1;
}
