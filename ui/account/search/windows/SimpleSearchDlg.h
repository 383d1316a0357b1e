#pragma once

#include <QWidget>

class CVadroButton;
class ISearchBarHost;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class UiTheme;

// The search bar: a text, the choice between the own albums and the
// network's public albums, and Start and Clear. A modeless child dialog of
// the search pane; results go to search albums, never here.
class CSimpleSearchDlg : public QWidget {
public:
    static constexpr int kTemplateId = 5143;
    static constexpr int kTextId = 4071;
    static constexpr int kMyAlbumsId = 4137;
    static constexpr int kPublicAlbumsId = 4138;
    static constexpr int kStartId = 4033;
    static constexpr int kClearId = 4020;

    CSimpleSearchDlg(const UiTheme& theme, ISearchBarHost& host, QWidget* parent = nullptr);

    // Start is enabled with a text, and for the public albums only while
    // signed in; "PublicSearchEnabled" 0 leaves only the own albums.
    void UpdateControls();
    // Start, or Enter while Start is enabled.
    void OnStart();
    void OnOK();
    // Empties the text and chooses the public albums when they may be had.
    void OnClear();

    QLineEdit& TextField() const { return *m_text; }
    QRadioButton& MyAlbums() const { return *m_myAlbums; }
    QRadioButton& PublicAlbums() const { return *m_publicAlbums; }
    CVadroButton& StartButton() const { return *m_start; }
    CVadroButton& ClearButton() const { return *m_clear; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Narrower than its template, the bar keeps the choice whole at its
    // right edge and gives the text field what is left.
    void FitToWidth();

    ISearchBarHost& m_host;
    QRadioButton* m_myAlbums;
    QRadioButton* m_publicAlbums;
    CVadroButton* m_start;
    CVadroButton* m_clear;
    QLineEdit* m_text;
    QLabel* m_searchLabel;
    QFrame* m_line;
};
