#pragma once

#include "ui/account/options/IOptionPage.h"
#include "ui/account/options/OptionBindings.h"
#include "ui/controls/VadroDlg.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLiveOption;
class COptionControllerDialog;
class CWidgetOptionControl;
class QTreeWidgetItem;

// An options page: a child dialog whose binding table loads, checks and
// saves its controls (COptionBindings); a page adds code only for what the
// table cannot express. The frame stores itself, the category and the tree
// item in the page and drives the operations below.
class COptionDialog : public CVadroDlg, public IOptionPage {
public:
    // OnPageChange reasons.
    static constexpr int kLeaving = 0;
    static constexpr int kShowing = 1;
    static constexpr int kFinalCheck = -1;

    // Copies the table (up to its closing row).
    COptionDialog(int templateId, const OptionBinding* table, CLiveOption& options);
    ~COptionDialog() override;
    COptionDialog(const COptionDialog&) = delete;
    COptionDialog& operator=(const COptionDialog&) = delete;

    // Control id 0: every binding.
    virtual bool LoadControls(int controlId);
    virtual void SaveControls(int controlId);
    virtual bool ValidateControls(bool showMessages, int controlId);
    int SaveCustomControl(int controlId, const char* option) override;
    int LoadCustomControl(int controlId, const char* option) override;
    int ValidateCustomControl(int controlId, const char* option) override;
    // False keeps the page (leaving) or stops the OK (final check).
    virtual bool OnPageChange(int reason);
    [[nodiscard]] bool IsControlChanged(int controlId, bool caseSensitive) const;
    // Case-sensitive: whether any of the controls differs from its option.
    [[nodiscard]] bool AnyControlChanged(std::initializer_list<int> controlIds) const;

    void ShowOptionMessage(const std::string& text) override;

    void SetController(COptionControllerDialog* controller, int categoryId);
    COptionControllerDialog* GetController() const { return m_controller; }
    int GetCategoryId() const { return m_categoryId; }
    void SetTreeItem(QTreeWidgetItem* item) { m_treeItem = item; }
    QTreeWidgetItem* GetTreeItem() const { return m_treeItem; }
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    // Whether the page ended itself (IDCANCEL) for a control its template lacks.
    bool HasEnded() const { return m_ended; }

protected:
    // Finds the controls, then lets the page prepare them (PreparePage), loads
    // every binding and lets the page finish (PageLoaded).
    bool OnInitDialog() override;
    virtual void PreparePage() {}
    virtual void PageLoaded() {}
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

    CLiveOption& Options() const { return m_options; }
    // Before the page opens: the edit becomes a number edit clamped to the
    // range when it loses the focus.
    void UseNumberEdit(int controlId, int minimum, int maximum);
    // The longest text an edit takes.
    void LimitText(int controlId, int maximum);
    // Fills a list from "value|label|value|label...": labels sorted, each
    // item carrying atol(value).
    void FillList(int controlId, const std::string& valueLabelPairs);
    void EnableControls(std::initializer_list<int> controlIds, bool enable);

private:
    std::unique_ptr<CWidgetOptionControl> MakeAdapter(int controlId);

    int m_templateId;
    CLiveOption& m_options;
    COptionBindings m_bindings;
    COptionControllerDialog* m_controller = nullptr;
    int m_categoryId = 0;
    QTreeWidgetItem* m_treeItem = nullptr;
    bool m_shown = false;
    bool m_ended = false;
    std::vector<std::unique_ptr<CWidgetOptionControl>> m_adapters;
    std::map<int, std::pair<int, int>> m_numberEdits;
};
