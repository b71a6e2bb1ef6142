// Conversion between a method and its protocol-buffer peer
// (method_peer.proto), through the method's public accessors only: what a
// host that stored methods as protocol buffers would have to write.
//
// FromPeer replaces every component of the method. It builds the gradient by
// AddTableEntry, the table's only way in from outside, so entries out of
// time order come back sorted and a repeated time keeps one row (the
// benchmarks' gradients are ascending with distinct times). Not thread-safe
// beyond the objects passed.
#ifndef VELMARIS_BENCH_PROTO_PEER_H_
#define VELMARIS_BENCH_PROTO_PEER_H_

#include "bench/method_peer.pb.h"
#include "method/velmaris_method.h"

namespace bench {

void ToPeer(const CVelMarisMethod& method, velmaris_bench::Method* peer);
void FromPeer(const velmaris_bench::Method& peer, CVelMarisMethod* method);

}  // namespace bench

#endif  // VELMARIS_BENCH_PROTO_PEER_H_
