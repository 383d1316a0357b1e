#include "ui/controls/MessageDlg.h"

#include "core/StringIds.h"
#include "core/StringTable.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kBannerHeight = 31;

QString TableText(unsigned id)
{
    return QString::fromStdString(LoadStringResource(id).value_or(std::string()));
}

MessageDlgRunner& CurrentRunner()
{
    static MessageDlgRunner runner;
    return runner;
}

} // namespace

// The strip across the top: the banner picture (when the program has it) and the title text.
class CMessageDlg::Banner : public QWidget {
public:
    Banner(const QString& text, int bitmapId, QWidget* parent)
        : QWidget(parent), m_text(text), m_picture(QStringLiteral(":/bitmaps/%1.png").arg(bitmapId))
    {
        setFixedHeight(kBannerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        int textLeft = 8;
        if (!m_picture.isNull()) {
            painter.drawPixmap(0, (height() - m_picture.height()) / 2, m_picture);
            textLeft += m_picture.width();
        }
        painter.setPen(palette().color(QPalette::BrightText));
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect().adjusted(textLeft, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_text;
    QPixmap m_picture;
};

CMessageDlg::CMessageDlg(const std::string& message, int bannerBitmapId, QWidget* parent)
    : QDialog(parent), m_bannerText(TableText(IDS_PRODUCT_NAME)), m_bannerBitmapId(bannerBitmapId)
{
    setWindowTitle(QStringLiteral("Project Tulk"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(new Banner(m_bannerText, bannerBitmapId, this));

    m_message = new QLabel(QString::fromStdString(message), this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(300);
    m_message->setContentsMargins(12, 8, 12, 0);
    layout->addWidget(m_message, 1);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
}

CMessageDlg::CMessageDlg(unsigned messageId, int bannerBitmapId, QWidget* parent)
    : CMessageDlg(LoadStringResource(messageId).value_or(std::string()), bannerBitmapId, parent)
{
}

QString CMessageDlg::MessageText() const
{
    return m_message->text();
}

MessageDlgRunner SetMessageDlgRunner(MessageDlgRunner runner)
{
    return std::exchange(CurrentRunner(), std::move(runner));
}

namespace {

void Run(CMessageDlg& dialog)
{
    if (const MessageDlgRunner& runner = CurrentRunner())
        runner(dialog);
    else
        dialog.exec();
}

} // namespace

int ShowMessageDlg(unsigned stringId, int bannerBitmapId, QWidget* parent)
{
    CMessageDlg dialog(stringId, bannerBitmapId, parent);
    Run(dialog);
    return 0;
}

int ShowMessageDlgText(const std::string& text, int bannerBitmapId, QWidget* parent)
{
    CMessageDlg dialog(text, bannerBitmapId, parent);
    Run(dialog);
    return 0;
}
