/*
 * Maps a media kind to the pair of ContentTypeFlags it leaves out and tests the file's flag
 * against both.
 */
#include "ui/albums/PickerMediaKind.h"

bool IsHiddenByMediaKind(int mediaKind, const std::string& contentTypeFlag)
{
    struct Excluded {
        const char* first;
        const char* second;
    };
    Excluded excluded{"", ""};
    switch (mediaKind) {
    case 1:
        excluded = {"0002", "0003"};
        break;
    case 2:
        excluded = {"0001", "0003"};
        break;
    case 4:
        excluded = {"0001", "0002"};
        break;
    case 6:
        excluded = {"0001", ""};
        break;
    default:
        break;
    }
    // Kind 1 hides "0002" by the first comparison, while "0001" matches neither and stays.
    return contentTypeFlag == excluded.first || contentTypeFlag == excluded.second;
}
