// The one failure of a transfer or a run summary: what is wrong, naming the
// argument ("--to: ...") or the stored value or row ("row 3: ..."), and
// whose fault it is, so that a face can tell a bad argument (the tool's
// usage error) from a method that cannot be scaled or a result that the
// stored form cannot hold. Nothing has been changed when it is thrown.
#ifndef VELMARIS_TRANSFER_TRANSFER_ERROR_H_
#define VELMARIS_TRANSFER_TRANSFER_ERROR_H_

#include <stdexcept>
#include <string>

namespace velmaris {

class TransferError : public std::runtime_error {
 public:
  enum class Kind {
    kArgument,  // a column, a dwell volume, a flow, a count as given
    kMethod,    // a value of the method that cannot be scaled (a NaN time)
    kResult,    // a scaled value the stored form cannot hold
  };

  TransferError(Kind kind, const std::string& message);

  Kind GetKind() const { return m_Kind; }

 private:
  Kind m_Kind;
};

}  // namespace velmaris

#endif  // VELMARIS_TRANSFER_TRANSFER_ERROR_H_
