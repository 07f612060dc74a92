#include "net/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

#include "util/ascii.hpp"
#include "util/log.hpp"

namespace orvane::net {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes curl reads from a socket at once. This and the passes below bound
// what each of the 20 transfers of a preparation holds: larger ones cost
// memory without making a loopback fetch faster.
constexpr long kReceiveBuffer = 64 * 1024;
constexpr long kMaxRedirects = 10;
// Idle connections kept for reuse; matches the widest parallel download.
constexpr long kMaxIdleConnections = 32;
// Reads are gathered into passes of about this size before the caller's
// thread is woken for them: one wake-up per read would cost more than the
// copy it hands over.
constexpr std::size_t kPassSize = 64 * 1024;
// What one pass holds at most: a whole read always fits.
constexpr std::size_t kPassBuffer = std::max<std::size_t>(kPassSize, kReceiveBuffer);
// Passes received but not yet taken by the caller's thread; one more pauses
// the transfer until the caller catches up, so memory stays bounded.
constexpr std::size_t kPassesInFlight = 2;

bool isRedirectStatus(long code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

}  // namespace

std::string_view RedirectProtocolsFor(std::string_view url) {
  return StartsWithNoCase(url, "https:") ? "https" : "http,https";
}

// A pass of the body on its way to the caller's thread.
struct BodyPass {
  long status = 0;
  std::string bytes;
  bool full = false;  // no more reads join it
};

// One request in flight. It lives on the stack of the caller of Do, which
// waits until the I/O thread has let go of it.
struct Transfer {
  const HttpRequest* request = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::array<char, CURL_ERROR_SIZE> errorText{};

  // Touched only by the I/O thread while the transfer is active.
  Clock::time_point start;
  Clock::time_point lastByte;
  bool locationSeen = false;
  long status = 0;
  bool held = false;  // paused until the caller has taken some passes

  std::atomic<bool> cancel{false};
  std::atomic<bool> stop{false};    // the body handler failed: no more bytes wanted
  std::atomic<bool> resume{false};  // the caller has made room again

  std::mutex mu;
  std::condition_variable cv;
  std::deque<BodyPass> passes;     // received, in order; only the last may be open
  std::size_t fullPasses = 0;      // of those, the ones no more reads join
  std::vector<std::string> spare;  // buffers of taken passes, reused
  bool waitingForRoom = false;
  bool done = false;
  bool canceled = false;
  HttpOutcome outcome;
};

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

  std::mutex mu;
  std::vector<Transfer*> incoming;  // guarded by mu
  std::vector<Transfer*> active;    // I/O thread only
  std::thread thread;
  // Set while the I/O thread is (about to be) waiting in curl_multi_poll: only
  // then does a new transfer need to wake it, which costs a write.
  std::atomic<bool> polling{false};

  Impl() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlockShare);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
    thread = std::thread([this] { run(); });
  }

  static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->shareLocks[data].lock();
  }
  static void unlockShare(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->shareLocks[data].unlock();
  }

  void submit(Transfer* t) {
    {
      std::lock_guard lock(mu);
      incoming.push_back(t);
    }
    // The I/O thread sets the flag before it looks at `incoming` for the
    // last time, so a transfer it has not seen always finds the flag set.
    if (polling.load()) curl_multi_wakeup(multi);
  }

  void wake() { curl_multi_wakeup(multi); }

  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    t->lastByte = Clock::now();
    if (t->request->onHeader) t->request->onHeader(line);
    if (line.starts_with("HTTP/")) {
      t->locationSeen = false;
    } else if (StartsWithNoCase(line, "location:")) {
      t->locationSeen = true;
    } else if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
      // Informational answers and redirects that will be followed are not
      // the final response.
      if (code >= 200 && !(t->locationSeen && isRedirectStatus(code))) t->status = code;
    }
    return size * count;
  }

  // Adds the read to the open pass for the caller's thread, or holds the
  // transfer back (curl keeps the read and offers it again once resumed).
  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastByte = Clock::now();
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    t->status = code;
    const std::size_t length = size * count;
    if (t->stop.load()) return length;
    std::string* open = nullptr;
    bool wake = false;
    {
      std::lock_guard lock(t->mu);
      // A read that would overfill the open pass starts the next one, so a
      // pass stays within the buffer reserved for it.
      const bool joins = !t->passes.empty() && !t->passes.back().full &&
                         t->passes.back().status == code &&
                         t->passes.back().bytes.size() + length <= kPassBuffer;
      if (!joins) {
        if (!t->passes.empty() && !t->passes.back().full) {
          closeLast(*t);
          wake = true;
        }
        if (t->passes.size() >= kPassesInFlight) {
          t->waitingForRoom = true;
          t->held = true;
          if (wake) t->cv.notify_one();
          return CURL_WRITEFUNC_PAUSE;
        }
        std::string bytes;
        if (!t->spare.empty()) {
          bytes = std::move(t->spare.back());
          t->spare.pop_back();
        }
        bytes.clear();
        bytes.reserve(kPassBuffer);
        t->passes.push_back({code, std::move(bytes)});
      }
      open = &t->passes.back().bytes;
    }
    // The caller's thread takes only full passes (or all, once the transfer
    // is done), so the open one is this thread's alone: it is filled unlocked.
    open->append(data, length);
    if (open->size() >= kPassSize) {
      std::lock_guard lock(t->mu);
      closeLast(*t);
      wake = true;
    }
    // The transfer is not done, so the caller is still there to be woken.
    if (wake) t->cv.notify_one();
    return length;
  }

  // The last pass takes no more reads: the caller's thread may have it.
  static void closeLast(Transfer& t) {
    t.passes.back().full = true;
    ++t.fullPasses;
  }

  bool setUp(Transfer* t) {
    const HttpRequest& r = *t->request;
    CURL* e = curl_easy_init();
    if (e == nullptr) return false;
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocolsFor(r.url).data());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.timeLimit.count()));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText.data());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    for (const auto& h : r.headers) t->headers = curl_slist_append(t->headers, h.c_str());
    // curl would otherwise add an Expect header to larger bodies.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (r.body) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
    }
    if (r.method == "GET" && !r.body) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method != "POST") {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    t->start = t->lastByte = Clock::now();
    return true;
  }

  void finish(Transfer* t, std::optional<Error> error, bool canceled = false) {
    if (t->easy != nullptr) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
      t->easy = nullptr;
    }
    curl_slist_free_all(t->headers);
    t->headers = nullptr;
    active.erase(std::remove(active.begin(), active.end(), t), active.end());

    std::lock_guard lock(t->mu);
    t->outcome.status = t->status;
    t->outcome.error = std::move(error);
    t->canceled = canceled;
    t->done = true;
    t->cv.notify_all();
  }

  Error curlError(Transfer* t, CURLcode code) {
    if (code == CURLE_UNSUPPORTED_PROTOCOL && t->locationSeen) {
      // Name the scheme only: the address may carry a secret in its query.
      char* target = nullptr;
      curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &target);
      const std::string_view to = target != nullptr ? target : "";
      return Errorf("redirect to {} refused: an address of {} may redirect to {} only",
                    to.substr(0, to.find(':')),
                    t->request->url.substr(0, t->request->url.find(':')),
                    RedirectProtocolsFor(t->request->url));
    }
    const char* detail = t->errorText[0] != '\0' ? t->errorText.data() : curl_easy_strerror(code);
    return Error(detail).With(ConnectionFailed{});
  }

  Clock::time_point limitOf(const Transfer* t) const {
    const auto from = t->request->limit == TimeLimit::Overall ? t->start : t->lastByte;
    return from + t->request->timeLimit;
  }

  Error limitError(const Transfer* t) const {
    const auto seconds = std::chrono::duration<double>(t->request->timeLimit).count();
    if (t->request->limit == TimeLimit::Overall)
      return Errorf("request time limit of {}s exceeded", seconds);
    return Errorf("no data received for {}s", seconds);
  }

  void run() {
    for (;;) {
      std::vector<Transfer*> fresh;
      {
        std::lock_guard lock(mu);
        fresh.swap(incoming);
      }
      for (Transfer* t : fresh) {
        active.push_back(t);
        if (!setUp(t)) {
          finish(t, Error("unable to create a transfer"));
          continue;
        }
        if (CURLMcode mc = curl_multi_add_handle(multi, t->easy); mc != CURLM_OK)
          finish(t, Error(curl_multi_strerror(mc)));
      }

      for (Transfer* t : active) {
        if (t->easy == nullptr || !t->resume.exchange(false)) continue;
        // Time spent waiting for the caller is not a stall of the server.
        t->held = false;
        t->lastByte = Clock::now();
        curl_easy_pause(t->easy, CURLPAUSE_CONT);
      }

      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        const CURLcode code = msg->data.result;
        if (code == CURLE_OK) {
          finish(t, std::nullopt);
        } else {
          finish(t, curlError(t, code));
        }
      }

      const auto now = Clock::now();
      auto wait = std::chrono::milliseconds(active.empty() ? 60'000 : 1'000);
      for (Transfer* t : std::vector<Transfer*>(active)) {
        if (t->cancel.load()) {
          finish(t, Error("canceled"), true);
          continue;
        }
        if (t->stop.load()) {
          finish(t, Error("stopped by the body handler"));
          continue;
        }
        if (t->held && t->request->limit == TimeLimit::Stall) continue;
        const auto limit = limitOf(t);
        if (now >= limit) {
          finish(t, limitError(t));
          continue;
        }
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(limit - now));
      }
      polling.store(true);
      bool pending = false;
      {
        std::lock_guard lock(mu);
        pending = !incoming.empty();
      }
      if (!pending) curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
      polling.store(false);
    }
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

HttpClient& HttpClient::Shared() {
  // Never destroyed: the I/O thread runs for the life of the process.
  static HttpClient* client = new HttpClient();
  return *client;
}

Result<> HttpClient::ParseURL(const std::string& url) {
  CURLU* u = curl_url();
  const CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  curl_url_cleanup(u);
  if (rc != CURLUE_OK) return Fail("parse {:?}: {}", url, curl_url_strerror(rc));
  return {};
}

namespace {

// Pass buffers are kept from one transfer to the next: fresh ones would cost
// page faults for every file of an install. They wait in one shared stack,
// not per thread: mingw-w64 runs a thread_local's destructor on storage it has
// already freed when the thread ends.
class SparePasses {
 public:
  static SparePasses& Shared() {
    // Never destroyed, as transfers may still end while the process does.
    static SparePasses* spares = new SparePasses();
    return *spares;
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mu_);
    if (sets_.empty()) return {};
    std::vector<std::string> set = std::move(sets_.back());
    sets_.pop_back();
    return set;
  }
  void Give(std::vector<std::string> set) {
    if (set.empty()) return;
    std::lock_guard lock(mu_);
    sets_.push_back(std::move(set));
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<std::string>> sets_;
};

}  // namespace

HttpOutcome HttpClient::Do(const Context& ctx, const HttpRequest& request,
                           const BodyHandler& onBody) {
  Transfer t;
  t.request = &request;
  t.spare = SparePasses::Shared().Take();
  struct KeepBuffers {
    Transfer& t;
    ~KeepBuffers() {
      std::vector<std::string> spare;
      {
        std::lock_guard lock(t.mu);
        spare.swap(t.spare);
      }
      SparePasses::Shared().Give(std::move(spare));
    }
  } keepBuffers{t};
  if (auto err = ctx.Err(); !err) {
    HttpOutcome outcome;
    outcome.error = err.error();
    return outcome;
  }
  impl_->submit(&t);
  std::optional<Error> handlerError;
  {
    std::stop_callback onStop(ctx.StopToken(), [&] {
      t.cancel = true;
      impl_->wake();
    });
    std::unique_lock lock(t.mu);
    for (;;) {
      // An open pass is taken only once no more reads can join it.
      t.cv.wait(lock, [&] { return t.done || t.fullPasses > 0; });
      if (t.passes.empty()) break;
      BodyPass pass = std::move(t.passes.front());
      t.passes.pop_front();
      if (pass.full) --t.fullPasses;
      const bool makeRoom = std::exchange(t.waitingForRoom, false);
      lock.unlock();
      if (makeRoom) {
        t.resume = true;
        impl_->wake();
      }
      // After a failure the rest of the body is dropped.
      if (!handlerError) {
        if (auto r = onBody(pass.status, pass.bytes); !r) {
          handlerError = std::move(r.error());
          t.stop = true;
          impl_->wake();
        }
      }
      lock.lock();
      if (t.spare.size() < kPassesInFlight) t.spare.push_back(std::move(pass.bytes));
    }
  }
  std::lock_guard lock(t.mu);
  HttpOutcome outcome = std::move(t.outcome);
  if (handlerError && handlerError->Is<StopTransfer>()) {
    outcome.error.reset();
  } else if (handlerError) {
    outcome.error = std::move(handlerError);
    outcome.handlerFailed = true;
  }
  if (t.canceled) {
    auto err = ctx.Err();
    outcome.error = err ? Error("context canceled").With(Canceled{}) : err.error();
  }
  return outcome;
}

}  // namespace orvane::net
