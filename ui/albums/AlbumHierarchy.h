#pragma once

#include "ui/albums/AlbumNode.h"

#include <string>

// Operations on the member's album trees. Every album of a tree is of the
// kind and rating of its top-level album, and only the top-level album keeps
// a private access list. Each step waits for the database: call them on the
// user-interface thread, never on the database thread.

// Fills the node's children, and theirs, from the tree rows; a fetch that
// fails leaves that node without children.
void BuildAlbumNode(AlbumNode& node);
// Every top-level album of the member, in place of what out held.
void GetOwnAlbumForest(AlbumForest& out);

// Which permissions let a contact see a private album.
enum class ContactAccessMode { DirectOrGroups = 0, DirectOnly = 1, GroupsOnly = 2 };
// The member's top-level albums the contact may see, with their trees: the
// public ones and the private ones whose list grants the contact in the mode.
void GetContactAlbumForest(const std::string& contactGuid, AlbumForest& out, ContactAccessMode mode);
// The same for a group: the public ones and those whose list names it.
void GetGroupAlbumForest(const std::string& groupGuid, AlbumForest& out);

// Whether the candidate lies above the album. The climb ends at the root, at
// an album without a tree row, and at the first album it meets a second
// time, so a looped tree answers too.
bool IsDescendantAlbum(const std::string& albumGuid, const std::string& ancestorGuid);

// Moves the album below the new parent, which then gives it and its
// sub-albums its tree's kind and rating, and tells the contacts. False, with
// nothing changed or sent, when the album already hangs there, when the new
// parent is the album or lies below it, or when the move could not be written.
bool MoveAlbumUnder(const std::string& albumGuid, const std::string& newParentGuid);

enum class TopLevelKind { Public = 0, Private = 1, Offline = 2 };
// Makes the album a top-level album of the kind with its sub-albums. It keeps
// the rating its tree gave it; made private, it takes a copy of its former
// top-level album's access list when that album was private. False for an
// unknown album.
bool MakeTopLevelAlbum(const std::string& albumGuid, TopLevelKind kind);

// The target takes the source's kind and rating (saved silently); nothing
// happens when either album is unknown.
void CopyAlbumSharing(const std::string& sourceGuid, const std::string& targetGuid);
// The album and every album below it take the kind and rating; with commit
// each is saved. An unknown album ends the descent there.
void SetAlbumSharingRecursive(const std::string& albumGuid, bool offline, bool isPrivate, bool adult, bool commit);
// The target and every album below it take the source's kind and rating.
void PropagateAlbumSharing(const std::string& sourceGuid, const std::string& targetGuid, bool commitSource);
