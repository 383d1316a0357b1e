#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <cstdint>
#include <string>
#include <vector>

// One file of a watched folder as the scan found it on disk: a picture, or
// an audio or video file that a plug-in shows as one.
struct WFFileEntry {
    std::string name;      // file name within the folder
    std::int64_t size = 0; // bytes
    std::string date;      // last-write time as a stored time stamp
    int width = 0;
    int height = 0;
    int typeCode = 0;      // picture type code
    // What a media plug-in read from the file (WF_ReadMediaFacts); a
    // picture keeps these.
    std::int32_t duration = 0; // milliseconds
    std::int32_t bitrate = 0;  // bits per second
    std::string contentType = "0001";
    // Set by the command: the file's row was written (1), and it was new
    // or its size or date had changed (1).
    int done = 0;
    int newOrChanged = 0;
    std::string fileGuid; // set with done
};

// Adds or updates the FileInfo rows of the media files of one folder and links
// them to one album, all in one nested transaction on the database thread.
// A file whose row exists with the same Size and Date is not written; any
// other gets its row filled from the entry, owned by the given user and
// machine (an empty owner GUID leaves such a file alone), keeping the
// Description the user wrote for a file that was there before. Files and
// folder get their PathGUID and FileGUID when they have none. The scans post
// their files in small batches of these, so that a long scan never keeps
// the database thread from the windows' commands for long.
class CWFAddFilesCmd : public CDatabaseCmd {
public:
    // The entries belong to the caller and stay alive until the command ran.
    CWFAddFilesCmd(std::string folder, std::string albumGuid, std::string machineGuid, std::string clientGuid,
                   std::vector<WFFileEntry>* files);
    // 0 for missing input or a folder without a PathGUID; else 1.
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    void AddFile(CLiveDB& database, const std::string& pathGuid, WFFileEntry& file) const;

    std::string m_folder;
    std::string m_albumGuid;
    std::string m_machineGuid;
    std::string m_clientGuid;
    std::vector<WFFileEntry>* m_files;
};
