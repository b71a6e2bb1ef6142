/*
 * Hands the message to std::runtime_error and keeps the kind beside it.
 */
#include "transfer/transfer_error.h"

namespace velmaris {

TransferError::TransferError(Kind kind, const std::string& message)
    : std::runtime_error(message), m_Kind(kind) {}

}  // namespace velmaris
