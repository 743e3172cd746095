#pragma once

#include "app/pnc-app/CCommonElementsFactory.h"

namespace pnc::test {

// The process's own factory, keeping the crypto wrapper it made, so that a
// test or benchmark can look at the token through what the builder holds.
class KeepingElementsFactory : public pnc_common::CCommonElementsFactory {
public:
    CryptoWrapper CryptoLibraryWrapper() override {
        wrapper = CCommonElementsFactory::CryptoLibraryWrapper();
        return wrapper;
    }

    CryptoWrapper wrapper;
};

}  // namespace pnc::test
