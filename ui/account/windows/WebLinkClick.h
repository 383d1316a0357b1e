#pragma once

class CStaticLink;

// The click handler of links that open a page of the product's web site:
// the data registered beside it is the page kind (OpenWebLink); the link
// itself is not needed. Register it with WebLinkKindValue(kind).
void OnWebLinkClicked(CStaticLink& link, void* pageKind);
void* WebLinkKindValue(int kind);
