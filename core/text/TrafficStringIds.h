#pragma once

// Texts of the "Manage Transfers" window (ids of the string table, kept
// apart from StringIds.h so that adding one rebuilds only their users).
inline constexpr unsigned IDS_TRAFFIC_BANNER = 6333;            // "Manage your Project Tulk transfers"
inline constexpr unsigned IDS_TRAFFIC_WHAT = 6544;
inline constexpr unsigned IDS_TRAFFIC_FROM = 6546;
inline constexpr unsigned IDS_TRAFFIC_DOWN_SPEED = 6547;
inline constexpr unsigned IDS_TRAFFIC_DOWN_STATUS = 6548;
inline constexpr unsigned IDS_TRAFFIC_UP_WHAT = 6549;
inline constexpr unsigned IDS_TRAFFIC_TO = 6550;
inline constexpr unsigned IDS_TRAFFIC_UP_SPEED = 6551;
inline constexpr unsigned IDS_TRAFFIC_UP_STATUS = 6552;
inline constexpr unsigned IDS_TRAFFIC_DOWN_REMAINING = 6553;
inline constexpr unsigned IDS_TRAFFIC_UP_REMAINING = 6554;
inline constexpr unsigned IDS_TRAFFIC_DOWNLOADS = 6555;
inline constexpr unsigned IDS_TRAFFIC_DOWN_STREAMS = 6556;
inline constexpr unsigned IDS_TRAFFIC_INVITES = 6557;
inline constexpr unsigned IDS_TRAFFIC_UPLOADS = 6558;
inline constexpr unsigned IDS_TRAFFIC_UP_STREAMS = 6559;
inline constexpr unsigned IDS_TRAFFIC_NO_DOWNLOADS = 29101;
inline constexpr unsigned IDS_TRAFFIC_NO_DOWN_STREAMS = 29102;
inline constexpr unsigned IDS_TRAFFIC_NO_INVITES = 29103;
inline constexpr unsigned IDS_TRAFFIC_NO_UPLOADS = 29104;
inline constexpr unsigned IDS_TRAFFIC_NO_UP_STREAMS = 29105;
inline constexpr unsigned IDS_TRAFFIC_CANCEL_DOWNLOADS = 6569;
inline constexpr unsigned IDS_TRAFFIC_CANCEL_DOWN_STREAMS = 6570;
inline constexpr unsigned IDS_TRAFFIC_CANCEL_INVITES = 6571;
inline constexpr unsigned IDS_TRAFFIC_CANCEL_UPLOADS = 6572;
inline constexpr unsigned IDS_TRAFFIC_CANCEL_UP_STREAMS = 6573;
inline constexpr unsigned IDS_TRAFFIC_NOT_APPLICABLE = 8291;    // "N/A"
inline constexpr unsigned IDS_TRAFFIC_STREAM_ACTIVE = 29106;
inline constexpr unsigned IDS_TRAFFIC_STREAM_CLOSED = 29107;
// Status texts of transfers, by state.
inline constexpr unsigned IDS_TRAFFIC_DONE = 29108;
inline constexpr unsigned IDS_TRAFFIC_CONTACTING = 29109;
inline constexpr unsigned IDS_TRAFFIC_QUEUED = 29110;
inline constexpr unsigned IDS_TRAFFIC_OFFLINE = 29111;
inline constexpr unsigned IDS_TRAFFIC_CANCELLED = 29112;
inline constexpr unsigned IDS_TRAFFIC_PAUSED = 29113;
inline constexpr unsigned IDS_TRAFFIC_COMPLETE = 29114;
inline constexpr unsigned IDS_TRAFFIC_ERROR = 29115;
// Status texts of invites (hosted uploads), by the job's state.
inline constexpr unsigned IDS_INVITE_QUEUED = 29116;
inline constexpr unsigned IDS_INVITE_PREPARING = 29117;          // "Preparing files (%d of %d)"
inline constexpr unsigned IDS_INVITE_SENDING = 29118;            // "Sending file (%d of %d)"
inline constexpr unsigned IDS_INVITE_DONE = 29119;
inline constexpr unsigned IDS_INVITE_CANCELED = 29120;
inline constexpr unsigned IDS_INVITE_FAILED = 29121;
inline constexpr unsigned IDS_INVITE_CONTACTING = 29122;
