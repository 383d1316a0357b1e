#pragma once

#include "core/live/Object.h"
#include "platform/image/Bitmap32.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The JPEG bytes of one picture variant, with its size, the GUID text of
// the file it shows and a bitmap decoded from the bytes on demand. It carries
// no reference count: an image kept by the image cache stays allocated for
// the whole run, and holders of a pointer to it do not own it. Its own lock
// guards bytes and bitmap, since the cache may empty a picture (its file
// changed) while another thread reads it: such readers use CopyData.
class CLiveImageObject : public CObject {
public:
    CLiveImageObject() = default;
    ~CLiveImageObject() override;
    CLiveImageObject(const CLiveImageObject&) = delete;
    CLiveImageObject& operator=(const CLiveImageObject&) = delete;

    // Takes over a block from malloc; a different block held before is freed.
    void SetData(void* bytes, std::uint32_t count);
    // Under the object's lock: the cache may free the bytes on its thread
    // while a window asks.
    bool HasData() const;
    const void* GetData() const { return m_pData; }
    std::uint32_t GetSize() const { return m_size; }
    // Frees the bytes; the byte count stays as it was, HasData is false.
    void FreeData();
    // Copies the bytes out under the object's lock; false when it has none.
    [[nodiscard]] bool CopyData(std::vector<std::uint8_t>& bytes) const;

    // The picture as a 32-bit bitmap, decoded from the bytes on first use;
    // null when there are no bytes or they do not decode (bytes that failed
    // are not tried again until others are set); one decoded before the
    // bytes were freed is kept. The bitmap stays the
    // object's until ReleaseBitmap (also the cache's ReleaseImages), so the
    // windows that draw it and release it use it on one thread, the UI
    // thread. Windows never decode: the commands that find or
    // make a picture decode it before they show it.
    Bitmap32* GetBitmap();
    // The bitmap when it is decoded already, else null; never decodes.
    Bitmap32* GetDecodedBitmap();
    // Bytes that have not been decoded yet and may decode: a window asks for
    // such a picture again rather than decode it itself.
    bool NeedsDecoding() const;
    // Adopts a bitmap made elsewhere, in place of one held.
    void SetBitmap(std::unique_ptr<Bitmap32> bitmap);
    // Drops the bitmap; the bytes stay and the next GetBitmap decodes again.
    void ReleaseBitmap();
    // A number given to each bitmap the object decodes or adopts and never
    // given again in the run, so that what a view makes of a bitmap is known
    // by it; 0 without a bitmap.
    std::uint64_t GetBitmapSerial() const;

    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    const std::string& GetGuidText() const { return m_guidText; }
    void SetGuidText(const std::string& text) { m_guidText = text; }

    // Frees bytes and bitmap and clears byte count, width, height and file
    // text; the object stays usable.
    virtual void Reset();

private:
    mutable std::mutex m_mutex;
    void* m_pData = nullptr; // from malloc, owned
    std::unique_ptr<Bitmap32> m_bitmap;
    std::uint64_t m_bitmapSerial = 0;
    bool m_undecodable = false; // the bytes held did not decode
    std::uint32_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
    std::string m_guidText;
};
