#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>

// Drag data that keeps any format a party stores into it (such as the drag
// image helper's private formats) and offers it back.
class COleDataSourceEx : public QMimeData {
public:
    [[nodiscard]] bool SetData(const QString& format, const QByteArray& data)
    {
        setData(format, data);
        return true;
    }
    QByteArray GetData(const QString& format) const { return data(format); }
};
