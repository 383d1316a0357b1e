/*
 * Keeps passwords in the desktop keyring through libsecret, with a copy in memory in front of it.
 * IsAvailable asks the session bus whether a Secret Service runs or can be started, and needs no
 * object. Get, Set and Erase go to the copy first and then, unless m_failed is set, to the
 * keyring; Get stops early when the copy has the answer. The first keyring failure sets m_failed,
 * nothing here clears it, and from then on the object works from the copy alone.
 */
#include "platform/SecretServiceStore.h"

#include "platform/DebugSink.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform {

namespace {

constexpr const char* kApplication = "ProjectTulk";
constexpr const char* kSecretsName = "org.freedesktop.secrets";
// How long the bus may take to say whether a keyring is there.
constexpr int kProbeTimeoutMs = 2000;

// Built once, on first use, and kept from then on. The look-up, store and clear calls must name
// the same attributes, or a stored password would not be found again.
const SecretSchema* Schema()
{
    static SecretSchema* const schema =
        secret_schema_new("org.projecttulk.NetworkPassword", SECRET_SCHEMA_NONE, "application",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "username", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// unique_ptr calls its deleter only for a non-null pointer, so an unset GError never reaches
// g_error_free.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

void Report(const char* what, const ErrorPtr& error)
{
    // The bus's message names the failure, never the secret.
    OutputDebugString(std::string("Keyring: ") + what + " failed: " + (error ? error->message : "no reason given"));
}

// Returns null after reporting the error; a reply of another type than `replyType` counts as one.
// The time-out applies to each call, so HasSecretService can wait for two of them, 2 x 2000 ms.
VariantPtr CallBus(GDBusConnection* bus, const char* method, GVariant* arguments, const char* replyType)
{
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", method, arguments,
                                                 G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                 kProbeTimeoutMs, nullptr, &raw));
    const ErrorPtr error(raw);
    if (error)
        Report(method, error);
    return reply;
}

// A service that is not running still counts if the bus can start it on demand. A failed first
// call is not final either; the second one decides.
bool HasSecretService(GDBusConnection* bus)
{
    if (VariantPtr owned = CallBus(bus, "NameHasOwner", g_variant_new("(s)", kSecretsName), "(b)")) {
        gboolean has = FALSE;
        g_variant_get(owned.get(), "(b)", &has);
        if (has)
            return true;
    }
    VariantPtr activatable = CallBus(bus, "ListActivatableNames", nullptr, "(as)");
    if (!activatable)
        return false;
    const VariantPtr names(g_variant_get_child_value(activatable.get(), 0));
    gsize count = 0;
    // g_variant_get_strv allocates just the array; the strings stay inside `names`, so g_free on
    // the array is enough and `names` has to outlive it.
    const std::unique_ptr<const gchar*, decltype(&g_free)> list(g_variant_get_strv(names.get(), &count), &g_free);
    for (gsize i = 0; i < count; ++i)
        if (std::string_view(list.get()[i]) == kSecretsName)
            return true;
    return false;
}

} // namespace

bool SecretServiceStore::IsAvailable()
{
    const char* const address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0')
        return false;
    GError* raw = nullptr;
    const std::unique_ptr<GDBusConnection, ObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    const ErrorPtr error(raw);
    if (!bus) {
        Report("reaching the session bus", error);
        return false;
    }
    return HasSecretService(bus.get());
}

bool SecretServiceStore::Get(std::string_view account, std::string& secret)
{
    if (m_copy.Get(account, secret))
        return true;
    if (m_failed)
        return false;
    const std::string name(account);
    GError* raw = nullptr;
    gchar* const found = secret_password_lookup_sync(Schema(), nullptr, &raw, "application", kApplication,
                                                     "username", name.c_str(), nullptr);
    const ErrorPtr error(raw);
    if (error) {
        Report("reading a password", error);
        m_failed = true;
    }
    // No password and no error means that none is filed, which does not set m_failed.
    if (found == nullptr)
        return false;
    secret = found;
    // A looked-up password goes back through libsecret's own free function, which also wipes it.
    secret_password_free(found);
    (void)m_copy.Set(account, secret);
    return true;
}

bool SecretServiceStore::Set(std::string_view account, std::string_view secret)
{
    (void)m_copy.Set(account, secret); // the copy in memory always takes it
    if (m_failed)
        return false;
    const std::string name(account);
    const std::string text(secret);
    const std::string label = std::string("Project Tulk password of ") + name;
    GError* raw = nullptr;
    const bool kept = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                                 nullptr, &raw, "application", kApplication, "username",
                                                 name.c_str(), nullptr);
    const ErrorPtr error(raw);
    if (!kept) {
        Report("keeping a password", error);
        m_failed = true;
    }
    return kept;
}

void SecretServiceStore::Erase(std::string_view account)
{
    m_copy.Erase(account);
    if (m_failed)
        return;
    const std::string name(account);
    // The result is ignored because it is also false when nothing matched; only an error counts as
    // a failure.
    GError* raw = nullptr;
    (void)secret_password_clear_sync(Schema(), nullptr, &raw, "application", kApplication, "username", name.c_str(),
                                     nullptr);
    const ErrorPtr error(raw);
    if (error) {
        Report("erasing a password", error);
        m_failed = true;
    }
}

} // namespace platform
