#pragma once

// The four-digit flags of a contact record, as stored and as peers send them.

// StatusFlag: offline; any other value is online.
inline constexpr const char* kContactStatusOffline = "0000";

// ThemToMeTypeFlag and MeToThemTypeFlag, the relation each way.
inline constexpr const char* kContactRelationNew = "0001";          // new or unknown
inline constexpr const char* kContactRelationPrivate = "0002";      // confirmed, with private access
inline constexpr const char* kContactRelationConfirmed = "0003";    // confirmed
inline constexpr const char* kContactRelationRequest = "0004";      // a pending request
inline constexpr const char* kContactRelationLocalNetwork = "0005"; // a pending request from the local network
