#pragma once

namespace Reelprep {

// The three outputs a file can get: the stream copy, the HQ file for editing, the LQ proxy.
enum class JobKind { Plain, HQ, LQ };

} // namespace Reelprep
