/*
 * Default options check: an absent table passes, and a present one is verified only as a bare
 * table.
 */
#include "editor-support/studio/readers/NodeReaderProtocol.h"

namespace studio {

bool NodeReaderProtocol::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    return !options || (options->VerifyTableStart(verifier) && verifier.EndTable());
}

} // namespace studio
