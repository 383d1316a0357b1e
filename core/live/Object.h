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

// Such maps and lists hold an object by the address of its CObject part, the
// one pointer type every holder stores, reads and deletes alike: a derived
// pointer turned straight into void* is the address of the whole object,
// which is the CObject part's only by the classes' layout.
inline void* ObjectValue(CObject* object)
{
    return object;
}

// The object a value holds as the class it is; null for a null value or an
// object of another class.
template <class T>
T* ObjectAs(void* value)
{
    return dynamic_cast<T*>(static_cast<CObject*>(value));
}

template <class T>
const T* ObjectAs(const void* value)
{
    return dynamic_cast<const T*>(static_cast<const CObject*>(value));
}

inline void DeleteObjectValue(void* value)
{
    delete static_cast<CObject*>(value);
}
