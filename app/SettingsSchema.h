#pragma once

class CLiveOption;

// The per-user settings schema: every option of a profile's store with its
// section, type, default and whether it is kept, registered in the order
// the program has always used (a later registration of a name replaces an
// earlier one, so the order matters where sections share a name).
// Registers everything up to and including the warning options and the
// three folder options; the caller reads the product code afterwards.
void RegisterUserSettingsSchema(CLiveOption& settings);

// Each makes its default folder below the documents folder (an existing one
// is left as it is) and registers the kept text option naming it; a folder
// that cannot be made is still the default.
void RegisterDownloadDirectory(CLiveOption& settings);
void RegisterRelayDirectory(CLiveOption& settings);
void RegisterCopiesRootDirectory(CLiveOption& settings);
