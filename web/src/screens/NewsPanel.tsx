// The community news, sanitised before it is inserted: scripts and
// event-handler attributes never run. News that could not be had reads as
// its problem, the network's own words under Details.
import DOMPurify from "dompurify";
import { useMemo } from "preact/hooks";
import type { NewsReply } from "../lib/records";
import { ErrorNotice } from "./ErrorNotice";

export function sanitizeNews(fragment: string): string {
  return DOMPurify.sanitize(fragment, { FORBID_TAGS: ["style", "form"], FORBID_ATTR: ["style"] });
}

export function NewsPanel({ reply }: { reply: NewsReply }) {
  const html = useMemo(() => sanitizeNews(reply.news ?? ""), [reply.news]);
  return (
    <div id="newsContainer">
      <div id="newsContent">
        {reply.problem ? (
          <ErrorNotice error={reply.problem} />
        ) : (
          <div id="news-root" dangerouslySetInnerHTML={{ __html: html }} />
        )}
      </div>
    </div>
  );
}
