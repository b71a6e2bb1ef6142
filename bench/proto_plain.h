// The protocol-buffer peer on plain structs: a fresh message filled from
// them and serialised, or parsed and copied out into them, as a host that
// stored its methods as protocol buffers would do it.
#ifndef VELMARIS_BENCH_PROTO_PLAIN_H_
#define VELMARIS_BENCH_PROTO_PLAIN_H_

#include "bench/method_peer.pb.h"
#include "bench/plain_method.h"

namespace bench {

void FillPeer(const PlainMethod& from, velmaris_bench::Method* to);
void TakePeer(const velmaris_bench::Method& from, PlainMethod* to);

}  // namespace bench

#endif  // VELMARIS_BENCH_PROTO_PLAIN_H_
