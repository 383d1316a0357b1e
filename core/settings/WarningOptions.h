#pragma once

class CLiveOption;

// The warning and confirmation switches of the message dialogs, kept per
// user in the "Application" section. With `registerThem` each is registered
// as a kept number with its default (the settings schema); without, each is
// set back to its default, unforced (the options dialog's "show all
// warnings again").
void SetWarningOptionDefaults(CLiveOption& settings, bool registerThem);
