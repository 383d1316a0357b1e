#pragma once

#include <cstdint>
#include <string>

class CCacheStringToPtr;

// Immediate work on the history of what contacts did with the user's albums
// and pictures: each function runs one command and answers 1 once it has
// run, 0 for a refused argument or when it could not be run (no dispatcher,
// or called on the database thread). The maps are CCacheGuidToActivityPtr
// caches; their owner frees the aggregate records.

// One Activity row; a row without a Type, or one SQLite refuses, is not
// written and the answer is still 1.
[[nodiscard]] int DB_SetAction(const std::string& type, const std::string& date, const std::string& clientGuid,
                               const std::string& contentGuid, const std::string& action,
                               const std::string& clientName, const std::string& clientAlias,
                               const std::string& contentName, const std::string& contentDesc, int wasPrivate,
                               int wasAdult, const std::string& contentType, std::int64_t fileSize,
                               std::int64_t runningTime, int resX, int resY, std::int64_t bitrate);
// The albums contacts looked at.
[[nodiscard]] int DB_FetchViewedAlbums(CCacheStringToPtr* albums);
// The contacts that looked at the album.
[[nodiscard]] int DB_FetchAlbumViewers(const std::string& albumGuid, CCacheStringToPtr* viewers);
// The pictures contacts looked at or downloaded.
[[nodiscard]] int DB_FetchViewedImages(CCacheStringToPtr* pictures);
// The contacts that looked at or downloaded the picture.
[[nodiscard]] int DB_FetchImageViewers(const std::string& fileGuid, CCacheStringToPtr* viewers);
// Deletes the album views; other album actions and the picture rows stay.
[[nodiscard]] int DB_ClearAlbumViewHistory();
// Deletes every picture row, views and downloads alike.
[[nodiscard]] int DB_ClearImageActivity();
