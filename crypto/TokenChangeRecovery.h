#pragma once

#include <memory>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TokenChangeRecords.h"

namespace pnc::pnc_common {

// What a power loss may have left in the token, put right at start before
// anything reads the token: every recorded change is completed (TokenChange),
// objects staged for a change that never got its record are removed (the
// objects they were to replace are whole), and so are objects without a
// label, remnants of a creation the token did not finish. Each step is logged
// at warn level with the slot or container it concerns. Staged objects go
// only once the records have been read and none is left: when they cannot be
// read (the data folder not there yet) a staged object may be the only copy
// of a credential, and it waits for a start that can read them.
class TokenChangeRecovery {
public:
    // Does nothing without a token connection; without records only the
    // staged and unlabelled objects go.
    static void Run(const std::shared_ptr<CCryptoLibraryWrapperBotan_new_NUVA_Intf>& wrapper,
                    const std::shared_ptr<TokenChangeRecords>& records);
};

}  // namespace pnc::pnc_common
