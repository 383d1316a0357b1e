#pragma once

#include "platform/akv10/akv10.h"
#include "update/aku10.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class DOMDocument;

// One requirement of a requirement list: a product installed (or not) in a
// state at least at a version.
struct UpdateRequirement {
    std::string guid;
    std::string state;
    std::string minVersion = "0.0";
    bool installed = false;
};

// AND lists of requirements, one of which must hold.
using RequirementOrList = std::vector<std::vector<UpdateRequirement>>;

// What an installation must look like for a product's offers: free, then premium.
struct RequirementMatrix {
    RequirementOrList free;
    RequirementOrList premium;
};

// One reading of the update feed: its offers in feed order, the product
// version list the host fills in, and the requirements per product key
// (GUID text followed by state text).
class ProductTable {
public:
    ProductTable();
    ~ProductTable();
    ProductTable(const ProductTable&) = delete;
    ProductTable& operator=(const ProductTable&) = delete;

    // The matrix of the key, made empty when there is none yet.
    RequirementMatrix& lookupProduct(const std::string& key) { return m_products[key]; }

    // Null when the feed has no container of update offers.
    ProductUpdateList* updates() const { return m_updates; }
    AKQProductVersionList* versions() const { return m_versions; }
    const std::map<std::string, RequirementMatrix>& products() const { return m_products; }

    const DOMDocument* document() const { return m_document.get(); }
    void setDocument(std::unique_ptr<DOMDocument> document);
    // Frees the update list and leaves none.
    void dropUpdates();
    // The version list leaves the table for the caller, who frees it with
    // akvDeallocateAKQProductVersionList; the table keeps a null list.
    AKQProductVersionList* releaseVersions();

private:
    std::unique_ptr<DOMDocument> m_document;
    ProductUpdateList* m_updates = nullptr;
    AKQProductVersionList* m_versions = nullptr;
    std::map<std::string, RequirementMatrix> m_products;
};
