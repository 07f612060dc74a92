/*
 * Turns the six sync operations into gRPC calls over one shared channel. Unary operations go
 * through one template that sets a deadline, ties the call to the caller's context and converts a
 * bad status into an Error. The two streaming ones build a GrpcFileStream on a child context and
 * wrap it in a StallGuard, so a chunk passes through both on its way to the caller. In both paths
 * a stop callback cancels the call when the context ends, and callError decides whether the caller
 * sees that end or the service's status.
 */
#include "sync/grpc_client.hpp"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include "platform/tls_roots.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::sync {

namespace {

using StopCallback = std::stop_callback<std::function<void()>>;

// Connection attempts at most a second apart (the default grows to two
// minutes), so the channel notices a service that came back.
grpc::ChannelArguments channelArguments() {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
  args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 100);
  args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
  return args;
}

// A non-empty caPem replaces the system roots instead of adding to them. Without TLS, caPem is
// ignored.
std::shared_ptr<grpc::ChannelCredentials> credentials(const ChannelOptions& options) {
  if (!options.tls) return grpc::InsecureChannelCredentials();
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = options.caPem.empty() ? platform::SystemRootCertificates() : options.caPem;
  return grpc::SslCredentials(ssl);
}

// Applies a deadline (the context's, or `limit` from now when that is sooner)
// and the call options to a call.
void configure(grpc::ClientContext& call, const Context& ctx, const CallOptions& opts,
               std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  // Works in time left, since the context's clock and the system clock used below need not share
  // an epoch. With a limit of 15 s, a context with 4 s left gives 4 s, and one with 60 s left or
  // no deadline gives 15 s. A deadline already past gives a negative value, so the call has
  // expired from the start.
  std::optional<Context::Clock::duration> left;
  if (auto deadline = ctx.Deadline()) left = *deadline - Context::Clock::now();
  if (limit && (!left || *limit < *left)) left = *limit;
  if (left) {
    call.set_deadline(std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(*left));
  }
  for (const auto& opt : opts) {
    std::visit([&](const FailFast& f) { call.set_wait_for_ready(!f.enabled); }, opt);
  }
}

// Ends the call when the context ends.
std::unique_ptr<StopCallback> cancelOnStop(grpc::ClientContext& call, const Context& ctx) {
  // The callback refers to the call, so it must be destroyed first; its destructor waits for a
  // callback running on another thread. If the context has already ended, the callback runs right
  // here. It sits on the heap because a stop_callback cannot be moved.
  return std::make_unique<StopCallback>(ctx.StopToken(),
                                        std::function<void()>([&call] { call.TryCancel(); }));
}

// A failed call's error; a call that the context ended reports the context's
// end (and wraps its error, so Canceled/DeadlineExceeded are found).
Error callError(const Context& ctx, const grpc::Status& status) {
  auto ended = ctx.Err();
  // Other codes, such as NOT_FOUND, are kept even when the context has ended meanwhile, because
  // they do not stem from that end.
  if (!ended && (status.error_code() == grpc::StatusCode::CANCELLED ||
                 status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED)) {
    // The code follows the context's reason, not the status: when an expired context stops the
    // call through TryCancel, gRPC reports CANCELLED, yet the caller gets DEADLINE_EXCEEDED.
    const auto code = ended.error().Is<DeadlineExceeded>() ? grpc::StatusCode::DEADLINE_EXCEEDED
                                                           : grpc::StatusCode::CANCELLED;
    const Error shown = StatusError(code, ended.error().Message());
    return Error::Wrapping(ended.error(), shown.Message())
        .With(RpcStatus{code, ended.error().Message()});
  }
  // gRPC reports a refused certificate as a failed connection; say what failed.
  constexpr std::string_view kHandshake = "Ssl handshake failed: ";
  const std::string& text = status.error_message();
  if (const auto at = text.find(kHandshake);
      status.error_code() == grpc::StatusCode::UNAVAILABLE && at != std::string::npos) {
    return StatusError(grpc::StatusCode::UNAVAILABLE, "sync service: TLS handshake failed: " +
                                                          text.substr(at + kHandshake.size()));
  }
  return StatusError(status);
}

// Copies the bytes, because a string_ref only points into memory held by the ClientContext and the
// result may outlive the call.
Metadata toMetadata(const std::multimap<grpc::string_ref, grpc::string_ref>& in) {
  Metadata out;
  for (const auto& [k, v] : in)
    out.emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
  return out;
}

class GrpcFileStream final : public FileDataClientStream {
 public:
  using Open =
      std::function<std::unique_ptr<grpc::ClientReader<pb::FileData>>(grpc::ClientContext*)>;

  GrpcFileStream(const orvane::Context& ctx, const CallOptions& opts, const Open& open)
      : ctx_(ctx), call_(std::make_unique<grpc::ClientContext>()) {
    // The settings must be in place before open starts the call. No limit is passed, so a stream
    // has only the context's deadline; silence is left to StallGuard.
    configure(*call_, ctx, opts);
    reader_ = open(call_.get());
    cancel_ = cancelOnStop(*call_, ctx);
  }

  ~GrpcFileStream() override {
    cancel_.reset();
    if (finished_) return;
    // Abandoned mid-stream: end the call and collect its status.
    call_->TryCancel();
    // Chunks still in flight are read out before Finish, which expects the stream to be drained;
    // after the cancel, Read comes to return false.
    pb::FileData ignored;
    while (reader_->Read(&ignored)) {
    }
    reader_->Finish();
  }

  Result<std::optional<pb::FileData>> Recv() override {
    if (!finished_) {
      read_ = true;
      pb::FileData chunk;
      if (reader_->Read(&chunk)) return std::optional<pb::FileData>(std::move(chunk));
      // A false Read means the stream is over, well or badly; Finish tells which. It may run only
      // once per reader, so finished_ records it and end_ keeps the error for later calls.
      const grpc::Status status = reader_->Finish();
      finished_ = true;
      if (!status.ok()) end_ = callError(ctx_, status);
    }
    if (end_) return Fail(*end_);
    return std::optional<pb::FileData>();
  }

  Result<Metadata> Header() override {
    // gRPC allows this wait only before the header has arrived, and the first Read receives the
    // header too. Setting read_ also lets a second Header call skip the wait.
    if (!read_ && !finished_) {
      reader_->WaitForInitialMetadata();
      read_ = true;
    }
    return toMetadata(call_->GetServerInitialMetadata());
  }

  Metadata Trailer() const override {
    return finished_ ? toMetadata(call_->GetServerTrailingMetadata()) : Metadata{};
  }

  orvane::Context Context() const override { return ctx_; }

 private:
  orvane::Context ctx_;
  std::unique_ptr<grpc::ClientContext> call_;
  std::unique_ptr<grpc::ClientReader<pb::FileData>> reader_;
  std::unique_ptr<StopCallback> cancel_;  // released before the call it cancels
  bool read_ = false;
  bool finished_ = false;
  std::optional<Error> end_;
};

// The members are set in the constructor and not reassigned afterwards, so concurrent calls share
// the channel and stub but no per-call state; each call makes its own ClientContext, which gRPC
// does not allow to be reused.
class GrpcTSyncClient final : public TSyncClient {
 public:
  GrpcTSyncClient(std::shared_ptr<grpc::Channel> channel, const ChannelOptions& options)
      : channel_(std::move(channel)), stub_(pb::TSync::NewStub(channel_)), options_(options) {}

  Result<pb::ModpackList> ListModpacks(const orvane::Context& ctx, const pb::ModpackFilters& in,
                                       const CallOptions& opts) override {
    return unary<pb::ModpackList>(ctx, opts, [&](grpc::ClientContext* c, pb::ModpackList* out) {
      return stub_->ListModpacks(c, in, out);
    });
  }

  Result<pb::Manifest> GetManifest(const orvane::Context& ctx, const pb::ModpackID& in,
                                   const CallOptions& opts) override {
    return unary<pb::Manifest>(ctx, opts, [&](grpc::ClientContext* c, pb::Manifest* out) {
      return stub_->GetManifest(c, in, out);
    });
  }

  Result<std::unique_ptr<TSync_DownloadFileClient>> DownloadFile(const orvane::Context& ctx,
                                                                 const pb::FileID& in,
                                                                 const CallOptions& opts) override {
    return stream(ctx, opts, [&](grpc::ClientContext* c) { return stub_->DownloadFile(c, in); });
  }

  Result<pb::HasUpdateResponse> HasUpdate(const orvane::Context& ctx,
                                          const pb::HasUpdateRequest& in,
                                          const CallOptions& opts) override {
    return unary<pb::HasUpdateResponse>(ctx, opts,
                                        [&](grpc::ClientContext* c, pb::HasUpdateResponse* out) {
                                          return stub_->HasUpdate(c, in, out);
                                        });
  }

  Result<std::unique_ptr<TSync_GetUpdateClient>> GetUpdate(const orvane::Context& ctx,
                                                           const pb::GetUpdateRequest& in,
                                                           const CallOptions& opts) override {
    return stream(ctx, opts, [&](grpc::ClientContext* c) { return stub_->GetUpdate(c, in); });
  }

  Result<pb::ListPlayersResponse> ListPlayers(const orvane::Context& ctx, const pb::ModpackID& in,
                                              const CallOptions& opts) override {
    return unary<pb::ListPlayersResponse>(
        ctx, opts, [&](grpc::ClientContext* c, pb::ListPlayersResponse* out) {
          return stub_->ListPlayers(c, in, out);
        });
  }

 private:
  template <class Out, class Call>
  Result<Out> unary(const orvane::Context& ctx, const CallOptions& opts, Call call) {
    // A context that has already ended sends nothing. The CANCELLED passed here only leads
    // callError into its branch for ended contexts, where the context's own reason picks the code.
    if (auto ended = ctx.Err(); !ended) return Fail(callError(ctx, grpc::Status::CANCELLED));
    grpc::ClientContext context;
    configure(context, ctx, opts, options_.callTimeout);
    Out out;
    grpc::Status status;
    {
      // Dropped as soon as the call returns, so a later stop cannot touch a finished call.
      auto cancel = cancelOnStop(context, ctx);
      status = call(&context, &out);
    }
    if (!status.ok()) {
      reconnectIfDown(status);
      if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED && !ctx.Done()) {
        // Our own bound, not the caller's: say so.
        return Fail(StatusError(grpc::StatusCode::DEADLINE_EXCEEDED,
                                fmt::format("the sync service did not answer within {}",
                                            DurationText(options_.callTimeout))));
      }
      return Fail(callError(ctx, status));
    }
    return out;
  }

  // The stream runs on a context of its own, which the stall guard cancels
  // when the service goes silent.
  Result<std::unique_ptr<FileDataClientStream>> stream(const orvane::Context& ctx,
                                                       const CallOptions& opts,
                                                       const GrpcFileStream::Open& open) {
    if (auto ended = ctx.Err(); !ended) return Fail(callError(ctx, grpc::Status::CANCELLED));
    // Cancelling this child context on a stall ends this stream alone, while the end of the
    // caller's context still reaches it.
    const orvane::Context call = ctx.WithCancel();
    // Guard and reader must share `call`: the guard's Cancel reaches gRPC through the reader's
    // stop callback. An unreachable service is no error here; it shows up at the first Recv.
    return std::unique_ptr<FileDataClientStream>(std::make_unique<StallGuard>(
        call, std::make_unique<GrpcFileStream>(call, opts, open), options_.stallLimit));
  }

  // A fail-fast call fails while the channel waits out its back-off; asking it
  // to connect now lets the next call find the service once it is back.
  void reconnectIfDown(const grpc::Status& status) {
    if (status.error_code() == grpc::StatusCode::UNAVAILABLE) channel_->GetState(true);
  }

  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<pb::TSync::Stub> stub_;
  ChannelOptions options_;
};

}  // namespace

// tls and caPem take effect here, in the credentials, while callTimeout and stallLimit are read
// from the client's copy of the options on each call.
Result<std::shared_ptr<TSyncClient>> OpenTSyncClient(const std::string& target,
                                                     const ChannelOptions& options) {
  if (target.empty()) return Fail("empty sync service address");
  auto channel = grpc::CreateCustomChannel(target, credentials(options), channelArguments());
  if (!channel) return Fail("unable to create a channel to {}", target);
  return std::shared_ptr<TSyncClient>(
      std::make_shared<GrpcTSyncClient>(std::move(channel), options));
}

}  // namespace orvane::sync
