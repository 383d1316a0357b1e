// The contact pane over 2,000 contacts (1,400 confirmed, 300 casual, 300 on
// the local network, half of them online with a status mark) through 500
// presence changes, each a collection change event as the network threads
// post it: the time the user-interface thread spends on each message, from
// the event's delivery to the tree's rows redrawn, offscreen. Prints the
// median, the 99th percentile and the longest stall (the figure to watch),
// and the same for the tree model alone, which shows what the window's
// rebuild of its rows adds.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/contact_pane_bench
#include "core/live/BaseCollection.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/live/LiveObject.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/people/ContactTreeModel.h"
#include "ui/people/windows/ContactPane.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kContacts = 2000;
constexpr int kChanges = 500;

std::string ContactGuid(int index)
{
    char text[33];
    std::snprintf(text, sizeof text, "C0FFEE%026d", index);
    return text;
}

const char* RelationOf(int index)
{
    if (index % 20 == 3)
        return "0004";
    if (index % 20 == 7)
        return "0005";
    return index % 2 == 0 ? "0003" : "0002";
}

void AddContacts(CBaseCollection& contacts)
{
    for (int i = 0; i < kContacts; ++i) {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(ContactGuid(i));
        record->Username.SetValue("member " + std::to_string((i * 7919) % kContacts));
        record->ThemToMeTypeFlag.SetValue(RelationOf(i));
        record->StatusFlag.SetValue("0000");
        if (AddRecordObject<CLiveContactObject>(contacts, std::move(record)) < 0) {
            std::fprintf(stderr, "a contact could not be added\n");
            std::exit(1);
        }
    }
}

// The status the change sets: contacts come and go, and change their mark.
const char* NextStatus(int change)
{
    static const char* const statuses[] = {"0001", "0000", "0002", "0003", "0000", "0004"};
    return statuses[change % 6];
}

void SetStatus(CBaseCollection& contacts, int index, const char* status)
{
    CLiveObject* object = nullptr;
    const std::string guid = ContactGuid(index);
    if (!contacts.GetObjectByKey(guid.c_str(), &object))
        std::exit(1);
    static_cast<CLiveContactObject*>(object)->GetTableRecord()->StatusFlag.SetValue(status);
    object->Release();
    (void)contacts.NotifyChanged(guid.c_str());
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double longest = 0;
};

Figures FiguresOf(std::vector<double> stalls)
{
    std::sort(stalls.begin(), stalls.end());
    const auto at = [&stalls](double share) {
        return stalls[std::min(stalls.size() - 1, static_cast<std::size_t>(share * static_cast<double>(stalls.size())))];
    };
    return {at(0.5), at(0.99), stalls.back()};
}

double Ms(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The contact picked by the change: spread over the whole list.
int ContactOfChange(int change)
{
    return (change * 613) % kContacts;
}

std::vector<double> ThroughThePane(double& fill)
{
    const std::unique_ptr<CSelfManagedCollection> contacts{CSelfManagedCollection::Create("Contacts")};
    AddContacts(*contacts);
    CContactPane pane(GetUiTheme());
    pane.resize(260, 700);
    pane.show();
    auto start = std::chrono::steady_clock::now();
    pane.Initialize(contacts.get(), nullptr);
    QCoreApplication::sendPostedEvents();
    pane.Tree().viewport()->repaint();
    fill = Ms(start);
    // Half of them online before the measured changes begin.
    for (int i = 0; i < kContacts; i += 2)
        SetStatus(*contacts, i, "0001");
    QCoreApplication::sendPostedEvents();
    std::vector<double> stalls;
    for (int change = 0; change < kChanges; ++change) {
        SetStatus(*contacts, ContactOfChange(change), NextStatus(change));
        start = std::chrono::steady_clock::now();
        QCoreApplication::sendPostedEvents();
        pane.Tree().viewport()->repaint();
        stalls.push_back(Ms(start));
    }
    return stalls;
}

std::vector<double> ThroughTheModel()
{
    const std::unique_ptr<CSelfManagedCollection> contacts{CSelfManagedCollection::Create("Contacts")};
    AddContacts(*contacts);
    CContactTreeModel model(contacts.get(), nullptr, nullptr);
    model.Fill();
    for (int i = 0; i < kContacts; i += 2) {
        SetStatus(*contacts, i, "0001");
        const ArgList args = CollectionChangeArgs::Make(CollectionChanged, {contacts->FindId(ContactGuid(i).c_str())});
        model.OnContactsChanged(CollectionChangeArgs(args));
    }
    std::vector<double> stalls;
    for (int change = 0; change < kChanges; ++change) {
        const int index = ContactOfChange(change);
        SetStatus(*contacts, index, NextStatus(change));
        const ArgList args =
            CollectionChangeArgs::Make(CollectionChanged, {contacts->FindId(ContactGuid(index).c_str())});
        const auto start = std::chrono::steady_clock::now();
        model.OnContactsChanged(CollectionChangeArgs(args));
        stalls.push_back(Ms(start));
    }
    return stalls;
}

void Print(const char* what, const Figures& figures)
{
    std::printf("  %-34s median %8.3f ms   p99 %8.3f ms   longest %8.3f ms\n", what, figures.median, figures.p99,
                figures.longest);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();
    double fill = 0;
    const Figures pane = FiguresOf(ThroughThePane(fill));
    const Figures model = FiguresOf(ThroughTheModel());
    std::printf("Contact pane, %d contacts, %d presence changes (UI-thread time per change)\n", kContacts, kChanges);
    Print("pane (event, rows, repaint)", pane);
    Print("tree model alone", model);
    std::printf("  %-34s %8.3f ms\n", "first fill and paint", fill);
    return 0;
}
