/*
 * Turns a chosen fault into an HTTP response: simple faults are complete answers set at once,
 * while those that break the connection go through a content provider that sends part of the body
 * and then fails.
 */
#include "faults/http_faults.hpp"

#include "faults/connection.hpp"

namespace orvane::devworld {

void AnswerWithFault(HttpFault fault, const std::string& body, const std::string& contentType,
                     const httplib::Request& req, httplib::Response& res,
                     std::shared_ptr<FaultPlan> plan) {
  // Rounds down, so 1003 bytes give 501 and a single byte gives an empty half.
  const std::string half = body.substr(0, body.size() / 2);
  switch (fault) {
    case HttpFault::NoRanges:
      // The range the library would otherwise serve is dropped.
      const_cast<httplib::Request&>(req).ranges.clear();
      res.set_content(body, contentType.c_str());
      return;
    case HttpFault::Status500:
      res.status = 500;
      res.set_content("injected fault: internal error\n", "text/plain");
      return;
    case HttpFault::Status503:
      res.status = 503;
      res.set_header("Retry-After", "1");
      res.set_content("injected fault: service unavailable\n", "text/plain");
      return;
    case HttpFault::Truncated:
      res.set_content(half, contentType.c_str());
      return;
    case HttpFault::WrongContent: {
      std::string wrong = body;
      if (wrong.empty()) wrong = "x";
      // Inverts the bytes at 0, 997, 1994 and so on, which changes the digest but not the length.
      for (std::size_t i = 0; i < wrong.size(); i += 997) wrong[i] = static_cast<char>(~wrong[i]);
      res.set_content(wrong, contentType.c_str());
      return;
    }
    case HttpFault::RedirectLoop:
      res.status = 302;
      res.set_header("Location", req.target);
      return;
    case HttpFault::ResetMidBody:
    case HttpFault::Stall:
    case HttpFault::BreakOff:
      break;
  }
  // The headers promise the whole file; part of it follows, then the fault.
  const std::string sent =
      fault == HttpFault::BreakOff ? body.substr(0, body.size() / 5 * 4) : half;
  // Without this a range request would be answered in part, and the offsets below would not count
  // from the start of the body.
  const_cast<httplib::Request&>(req).ranges.clear();
  // The provider runs after this function has returned, so the text and plan are captured by
  // value, while req must outlive the answer.
  res.set_content_provider(
      body.size(), contentType,
      [fault, sent, plan, &req](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset < sent.size() && !sink.write(sent.data() + offset, sent.size() - offset))
          return false;
        if (fault == HttpFault::Stall) {
          StallConnection(req, *plan);
        } else if (fault == HttpFault::ResetMidBody) {
          ResetConnection(req);
        }
        // A break-off closes in order, so that every byte sent arrives.
        return false;
      });
}

}  // namespace orvane::devworld
