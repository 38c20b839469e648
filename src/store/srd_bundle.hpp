#pragma once
// The reference data built into the program: the sealed bundle and the key that opens it,
// both emitted at build time by tools/srd_seal from data/srd/*.json and the build setting
// NYMRA_SRD_KEY.
#include <cstddef>

namespace nymra::srd_bundle {

extern const unsigned char kBlob[];
extern const std::size_t kBlobSize;
extern const unsigned char kKey[32];

}  // namespace nymra::srd_bundle
