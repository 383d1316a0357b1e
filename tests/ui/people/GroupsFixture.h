#pragma once

#include "core/live/GlobalMemory.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/PermitEntry.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumTree.h"
#include "database/people/PeopleFunctions.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/people/IContactGroupsView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tulk::test {

inline const std::string kSecondTop(32, 'E'); // a private top-level album nobody may see yet
inline const std::string kCasual(32, '4');      // a casual contact

// Counts the contact pane's refreshes of its groups.
class RecordingGroupsView : public IContactGroupsView {
public:
    void RefreshGroups() override { ++refreshes; }
    int refreshes = 0;
};

// The albums, contacts and the group "Family" of AlbumDialogFixture, a
// second private top-level album, a casual contact, and the contact pane's
// groups counted.
class GroupsFixture : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        AlbumDialogFixture::SetUp();
        AddAlbum(kSecondTop, kRoot, "0003", "0001");
        auto casual = std::make_unique<CT_ContactBaseInfo>();
        casual->UserGUID.SetValue(kCasual);
        casual->Username.SetValue("casual");
        casual->ThemToMeTypeFlag.SetValue("0004");
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(casual)), 0);
    }

    // Every permission row of the albums as "album letter:permit letter:G|C", sorted.
    static std::vector<std::string> PermitRows()
    {
        std::vector<std::string> rows;
        for (const std::string& album : {kPublicTop, kPrivateTop, kSub, kSecondTop}) {
            CMapStringToPtr permits;
            EXPECT_EQ(DB_FetchAlbumPermissions(album, &permits), 1);
            for (const auto& [key, value] : permits) {
                const auto* const permit = static_cast<const PermitEntry*>(value);
                rows.push_back(album.substr(0, 1) + ":" + std::string(permit->PermitGuid()).substr(0, 1) + ":" +
                               (permit->isGroup != 0 ? "G" : "C"));
            }
            GlobalFreeMapValues(permits);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    RecordingGroupsView m_groupsView;
    CurrentInstance<IContactGroupsView>::Scope m_groupsViewScope{m_groupsView};
};

} // namespace tulk::test
