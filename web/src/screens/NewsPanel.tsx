// The community news, sanitised before it is inserted: scripts and
// event-handler attributes never run.
import DOMPurify from "dompurify";
import { useMemo } from "preact/hooks";

export function sanitizeNews(fragment: string): string {
  return DOMPurify.sanitize(fragment, { FORBID_TAGS: ["style", "form"], FORBID_ATTR: ["style"] });
}

// The native side answers a failed fetch with a fragment that starts so.
export function isNewsError(fragment: string): boolean {
  return fragment.startsWith("<h1>Error</h1>");
}

export function NewsPanel({ fragment }: { fragment: string }) {
  const html = useMemo(() => sanitizeNews(fragment), [fragment]);
  return (
    <div id="newsContainer">
      <div id="newsContent">
        <div id="news-root" dangerouslySetInnerHTML={{ __html: html }} />
      </div>
    </div>
  );
}
