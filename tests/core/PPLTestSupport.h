#pragma once

#include "core/threads/PPL_Thread.h"

#include <functional>
#include <memory>

// Starts a PPL thread running fn; the caller owns (joins, deletes) it.
inline std::unique_ptr<PPL_Thread> StartPPLThread(std::function<void(PPL_Thread*)> fn,
                                                  const char* name = nullptr)
{
    auto* body = new std::function<void(PPL_Thread*)>(std::move(fn));
    PPL_Thread* thread = PPL_CreateThread(
        [](PPL_Thread* self, void* arg) {
            std::unique_ptr<std::function<void(PPL_Thread*)>> f(
                static_cast<std::function<void(PPL_Thread*)>*>(arg));
            (*f)(self);
        },
        body, name);
    if (!thread)
        delete body;
    return std::unique_ptr<PPL_Thread>(thread);
}

// Generous bound for waits that must end; reached only when the code is wrong.
inline constexpr int kTestWaitMs = 20000;
