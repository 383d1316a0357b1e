#pragma once

#include <libraw/libraw.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// LibRaw over a picture in memory that maps the pages of its two large
// working pictures, the sensor data and the 4-channel picture made from it,
// in one go (in huge pages where the system has them) before it first
// writes them. LibRaw takes both fresh from malloc at every decode; filled
// through ordinary 4 KiB pages a 24-megapixel picture takes 59,000 page
// faults, and on a busy or virtual machine those cost more than the decode's
// own work. Only as much is mapped ahead as the file's bytes can fill, so a
// header that claims a huge sensor over a small file costs what LibRaw
// itself takes. Nothing of what it decodes changes; where the system refuses
// the advice the pages fault in as before.
class PrefaultingRaw final : public LibRaw {
public:
    // `data` is only read, and must outlive the object.
    PrefaultingRaw(const std::uint8_t* data, std::size_t size);
    ~PrefaultingRaw() override;
    PrefaultingRaw(const PrefaultingRaw&) = delete;
    PrefaultingRaw& operator=(const PrefaultingRaw&) = delete;

    // Opens the picture, as open_buffer would; a LibRaw status.
    int Open();

protected:
    void copy_bayer(unsigned short cblack[4], unsigned short* dmaxp) override;

private:
    // LibRaw's reader of a buffer; the first read or seek after unpack()
    // has allocated the sensor data maps it, before the data is loaded.
    class Stream final : public LibRaw_buffer_datastream {
    public:
        Stream(PrefaultingRaw& owner, const std::uint8_t* data, std::size_t size);
        int read(void* to, std::size_t size, std::size_t count) override;
        int seek(INT64 offset, int whence) override;

    private:
        void MapSensorData();

        PrefaultingRaw& m_owner;
        // The sensor data last mapped; loaders that decode in threads read at once.
        std::atomic<const void*> m_mapped{nullptr};
    };

    Stream m_stream;
};
