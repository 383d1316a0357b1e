#pragma once

// The common base of records and other objects that type-free maps and lists
// own: they are deleted through this virtual destructor without knowing their
// concrete type.
class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
