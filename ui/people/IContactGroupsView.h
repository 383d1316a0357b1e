#pragma once

// The contact pane's list of groups, told when groups or their members
// change. The window that shows them implements it and the application makes
// it current (CurrentInstance<IContactGroupsView>); without one nothing is told.
class IContactGroupsView {
public:
    virtual ~IContactGroupsView() = default;
    virtual void RefreshGroups() = 0;
};
