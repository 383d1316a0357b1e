#pragma once

#include <QDir>
#include <QString>
#include <QTreeWidget>

// Decides which children a folder shows.
class IItemEnumPolicy {
public:
    virtual ~IItemEnumPolicy() = default;
    virtual QDir::Filters GetEnumFlags() const = 0;
    virtual bool IncludeItem(const QString& path) const = 0;
};

// Folders only, hidden ones included.
class CDefaultItemEnumPolicy : public IItemEnumPolicy {
public:
    QDir::Filters GetEnumFlags() const override { return QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden; }
    bool IncludeItem(const QString& path) const override;
};

// The file-system folders from a root down ("/" by default), each folder's
// children read the first time it opens. Each item's data (Qt::UserRole) is
// its absolute path.
class CShellTreeCtrl : public QTreeWidget {
public:
    explicit CShellTreeCtrl(QWidget* parent = nullptr);

    // Empties the tree and shows the folder as the one root, opened.
    [[nodiscard]] bool FillFromFolder(const QString& folder);
    [[nodiscard]] bool FillFromDesktop() { return FillFromFolder(QStringLiteral("/")); }
    // Opens the tree down to the folder and selects it; false when it is
    // not shown (a file, a missing path, or a folder the policy hides).
    [[nodiscard]] bool SelectPath(const QString& path);
    static QString ItemPath(const QTreeWidgetItem* item);

private:
    QTreeWidgetItem* InsertFolderItem(QTreeWidgetItem* parent, const QString& path);
    void ExpandFolderItem(QTreeWidgetItem* item);
    bool HasSubfolders(const QString& path) const;

    CDefaultItemEnumPolicy m_defaultPolicy;
    const IItemEnumPolicy* m_policy = &m_defaultPolicy;
};
