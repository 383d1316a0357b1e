#include "ui/account/options/windows/SpeedList.h"

#include "ui/account/options/ConnectionSpeed.h"

#include <QComboBox>
#include <QString>

void FillSpeedList(QComboBox& list)
{
    static const char* const kSpeeds[] = {"Modem (56 Kbps or less)", "Cable/DSL (256 Kbps or more)",
                                          "LAN (10 Mbps or more)"};
    list.clear();
    int type = 0;
    for (const char* speed : kSpeeds) {
        list.addItem(QString::fromUtf8(speed), CConnectionSpeed::MaxSlots(type));
        ++type;
    }
}
