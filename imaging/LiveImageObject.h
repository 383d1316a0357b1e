#pragma once

#include "core/Object.h"

#include <cstdint>
#include <string>

// The JPEG bytes of one picture variant, with its size and the GUID text of
// the file it shows. It carries no reference count: an image kept by the
// image cache stays allocated for the whole run, and holders of a pointer to
// it do not own it.
class CLiveImageObject : public CObject {
public:
    CLiveImageObject() = default;
    ~CLiveImageObject() override;
    CLiveImageObject(const CLiveImageObject&) = delete;
    CLiveImageObject& operator=(const CLiveImageObject&) = delete;

    // Takes over a block from malloc; a different block held before is freed.
    void SetData(void* bytes, std::uint32_t count);
    bool HasData() const { return m_pData && m_size > 0; }
    const void* GetData() const { return m_pData; }
    std::uint32_t GetSize() const { return m_size; }
    // Frees the bytes; the byte count stays as it was, HasData is false.
    void FreeData();

    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    const std::string& GetGuidText() const { return m_guidText; }
    void SetGuidText(const std::string& text) { m_guidText = text; }

    // Frees the bytes and clears byte count, width, height and file text;
    // the object stays usable.
    virtual void Reset();

private:
    void* m_pData = nullptr; // from malloc, owned
    std::uint32_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
    std::string m_guidText;
};
