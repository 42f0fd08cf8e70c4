#pragma once

#include <functional>

#include "access/AccessRules.h"
#include "host/Prompts.h"
#include "servers/LifecycleGuard.h"

namespace korvath {

class TServerState;

// The lifecycle's checks on the signed-in user's rules: each right is the
// guarded action of the rights table, refused with its sentence; the
// administrator confirmation is whatever the client does for it (the
// Security Login in the windows).
class TActionGuard final : public ILifecycleGuard {
public:
    TActionGuard(TAccess& UserAccess, const TServerState& State, IPrompts& Prompts,
                 std::function<bool()> AdminConfirm)
        : FUserAccess(UserAccess),
          FState(State),
          FPrompts(Prompts),
          FAdminConfirm(std::move(AdminConfirm)) {}

    void Require(TLifecycleRight Right) override;
    bool Authenticate() override { return FAdminConfirm ? FAdminConfirm() : false; }
    bool RulesInForce() const override { return FUserAccess.Enabled; }

private:
    TAccess& FUserAccess;
    const TServerState& FState;
    IPrompts& FPrompts;
    std::function<bool()> FAdminConfirm;
};

}  // namespace korvath
