#pragma once

#include "adbanner/xml/DOMNodeVirtual.h"

// An attribute, or a namespace declaration (name the prefix, value the URI).
class DOMAttr : public DOMNodeVirtual {
public:
    DOMAttr();

    // False: the same attribute. True: a new one with the name, value and flag.
    DOMNode* cloneNode(bool deep) override;

    virtual const char16_t* getName() const;
    virtual bool getSpecified() const;
    virtual const char16_t* getValue() const;
    virtual void setValue(std::u16string_view value);

    void setName(std::u16string_view name);
    void setSpecified(bool specified);

private:
    bool m_specified = false;
};
