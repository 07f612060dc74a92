/*
 * Fills in missing library digests from the ".sha1" files published beside the artifacts.
 * FillPublishedDigests picks the files that matter on this system and asks a process-wide cache,
 * which calls FetchPublishedSha1 when it has no answer. Only successful answers are cached, so a
 * failed lookup is tried again on the next request.
 */
#include "game/meta/maven_digest.hpp"

#include <map>
#include <mutex>

#include "net/body_limits.hpp"
#include "net/request.hpp"
#include "net/retry.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {

// Limits how much of a response is kept: a body that would pass kMaxPublishedDigest is left to
// AppendWithin to refuse.
class BoundedSink : public net::ByteSink {
 public:
  explicit BoundedSink(std::string& out) : out_(out) {}
  Result<> Write(std::string_view bytes) override {
    return net::AppendWithin(out_, bytes, kMaxPublishedDigest);
  }

 private:
  std::string& out_;
};

// The first word of `text`: "<40 hex digits>" or "<40 hex digits>  <file name>".
std::string_view firstWord(std::string_view text) {
  // Line ends count as space, so a digest followed by a newline comes out bare. Blank text gives
  // an empty word, which the length check in FetchPublishedSha1 rejects.
  constexpr std::string_view kSpace = " \t\r\n";
  const auto start = text.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, text.find_first_of(kSpace));
}

// A released artifact's published digest never changes: each is asked for
// once per run, not at every resolve of the version.
class PublishedDigests {
 public:
  Result<HashSha1> Get(const Context& ctx, const std::string& artifactURL) {
    {
      std::lock_guard lock(mu_);
      if (auto it = known_.find(artifactURL); it != known_.end()) return it->second;
    }
    // Fetched without the lock, so a slow request does not block other lookups. Two threads may
    // fetch the same URL at once; the later result overwrites the earlier.
    auto sha1 = FetchPublishedSha1(ctx, artifactURL);
    if (sha1) {
      std::lock_guard lock(mu_);
      known_.insert_or_assign(artifactURL, *sha1);
    }
    return sha1;
  }

 private:
  std::mutex mu_;
  std::map<std::string, HashSha1> known_;
};

PublishedDigests& publishedDigests() {
  static PublishedDigests digests;
  return digests;
}

}  // namespace

Result<HashSha1> FetchPublishedSha1(const Context& ctx, const std::string& artifactURL) {
  const std::string url = artifactURL + ".sha1";
  std::string body;
  auto fetched = net::TryUntilDone(ctx.WithTimeout(kPublishedDigestTime), 2, [&](const Context& c) {
    // The callback can run more than once, and bytes left from a broken attempt would otherwise
    // precede the new body.
    body.clear();
    BoundedSink sink(body);
    return net::GetRequest(c, url, sink);
  });
  if (!fetched) return Fail(Wrap(fetched.error(), "unable to get {}: {}", url, fetched.error()));
  const auto word = firstWord(body);
  // An error page served with a success status fails here instead of being taken for a digest.
  if (word.size() != 40 || !convertSha1(word)) return Fail("{} holds no SHA-1", url);
  return HashSha1(std::string(word));
}

Result<> FillPublishedDigests(const Context& ctx, std::vector<JSONVanillaLibrary>& libraries,
                              const RuleEnvironment& rules) {
  for (auto& library : libraries) {
    // Libraries the rules exclude need no digest, so no request is made for them.
    if (!library.NativeAllows(rules)) continue;
    std::vector<JSONVanillaArtifact*> files;
    if (!library.Downloads.Artifact.Path.empty()) files.push_back(&library.Downloads.Artifact);
    // Only the native archive for this system is looked up; entries for other systems keep an
    // empty digest.
    const auto native = library.Downloads.Classifiers.find(library.NativesClassifier(rules.traits));
    if (native != library.Downloads.Classifiers.end()) files.push_back(&native->second);
    for (auto* file : files) {
      // A digest the profile already gives is kept and not compared with the published one.
      if (!file->Sha1.Text().empty() || file->URL.empty()) continue;
      auto sha1 = publishedDigests().Get(ctx, file->URL);
      // The first failure ends the whole pass; libraries handled before it keep the digests they
      // were given.
      if (!sha1)
        return Fail(
            Wrap(sha1.error(), "unable to verify library {}: {}", library.Name, sha1.error()));
      log::Debug("{} has the published digest {}", file->URL, sha1->Text());
      file->Sha1 = std::move(*sha1);
    }
  }
  return {};
}

}  // namespace orvane::meta
