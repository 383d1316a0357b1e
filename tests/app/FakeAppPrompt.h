#pragma once

#include "app/AppServices.h"

#include <deque>
#include <string>
#include <vector>

// Records the messages shown and answers profile choices from a queue (an
// empty queue cancels).
class FakeAppPrompt : public IAppPrompt {
public:
    void ShowMessage(unsigned stringId) override { shown.push_back(stringId); }
    void ShowMessageText(const std::string& text) override { texts.push_back(text); }
    bool ChooseUserProfile(std::string& clientGuid, bool forced) override
    {
        forcedChoices.push_back(forced);
        if (choices.empty())
            return false;
        clientGuid = choices.front();
        choices.pop_front();
        return true;
    }

    std::vector<unsigned> shown;
    std::vector<std::string> texts;
    std::deque<std::string> choices;
    std::vector<bool> forcedChoices;
};
