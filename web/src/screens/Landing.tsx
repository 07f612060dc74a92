// The landing screen of a signed-in player: logo and account at the top,
// server status, news toggle and launch panel at the bottom, news panel.
import { useEffect, useRef, useState } from "preact/hooks";
import avatarFallback from "../assets/avatar.png";
import logo from "../assets/logo.png";
import logoText from "../assets/logo_text.png";
import { community, headRender, userPage } from "../lib/community";
import { fetchedTime } from "../lib/launch";
import type { NewsReply, Server, ServerStatus, Session } from "../lib/records";
import { act, useServices } from "./context";
import { LaunchPanel } from "./LaunchPanel";
import { NewsPanel } from "./NewsPanel";
import { ServerStatusView } from "./ServerStatus";

interface Props {
  session: Session;
  server?: Server | null;
  server_status?: ServerStatus | null;
  signInOffline: boolean;
  onOpenSettings: () => void;
}

function Logo() {
  const { t } = useServices();
  return (
    <div id="logo_container">
      <a class="navbar-brand" href={community.website} aria-label={t("Title")}>
        <div class="navbar-brand-image">
          <img class="logoSeal" src={logo} alt="" />
          <img class="logoText" src={logoText} alt="" />
          <div id="updateAvailableTooltip">{t("Update Available")}</div>
        </div>
      </a>
    </div>
  );
}

function SignOutButton() {
  const { app, t } = useServices();
  const signOut = () => act(app.SignOut());
  return (
    <button
      id="signOutButton"
      class="mediaButton"
      title={t("Sign out")}
      aria-label={t("Sign out")}
      onClick={signOut}
    >
      <i class="fa-solid fa-right-from-bracket" aria-hidden="true" />
    </button>
  );
}

function UserContent({ session }: { session: Session }) {
  const { t } = useServices();
  const name = session.profile?.name ?? "";
  const id = session.profile?.id ?? "";
  const page = userPage(name);
  const avatar = id ? `url("${headRender(id)}"), url("${avatarFallback}")` : `url("${avatarFallback}")`;
  return (
    <div id="user_content">
      <div id="user_text">
        <a href={page}>{name}</a>
      </div>
      <a href={page} class="avatarLink" aria-label={`${t("Player page")}: ${name}`}>
        <div id="avatarContainer" style={{ "--avatar": avatar }}>
          <div id="avatarOverlay">
            <i class="fa-solid fa-up-right-from-square" aria-hidden="true" />
          </div>
        </div>
      </a>
      <SignOutButton />
    </div>
  );
}

function Media({ onOpenSettings }: { onOpenSettings: () => void }) {
  const { t } = useServices();
  const links = [
    { id: "linkURL", href: community.website, tip: t("Website"), icon: "fa-solid fa-link" },
    { id: "discordURL", href: community.discord, tip: "Discord", icon: "fa-brands fa-discord" },
    { id: "twitchURL", href: community.twitch, tip: "Twitch", icon: "fa-brands fa-twitch" },
    { id: "youtubeURL", href: community.youtube, tip: "YouTube", icon: "fa-brands fa-youtube" },
  ].filter((link) => link.href !== ""); // a build may leave a link out
  return (
    <div id="mediaContent">
      <div id="internalMedia">
        <div id="settingsMediaContainer">
          <button id="settingsMediaButton" class="mediaButton" aria-label={t("Settings")} onClick={onOpenSettings}>
            <i class="fa-solid fa-gear" aria-hidden="true" />
            <span id="settingsTooltip">{t("Settings")}</span>
          </button>
        </div>
      </div>
      <div id="mediaDivider" />
      <div id="externalMedia">
        {links.map((link) => (
          <a id={link.id} class="mediaURL tooltip" href={link.href} key={link.id} aria-label={link.tip}>
            <span class="tooltiptext">{link.tip}</span>
            <i class={link.icon} aria-hidden="true" />
          </a>
        ))}
      </div>
    </div>
  );
}

// Shown while the sync service cannot be reached and the kept list stands in.
function OfflineBanner({ fetchedAt }: { fetchedAt?: number }) {
  const { t } = useServices();
  return (
    <div id="offline_banner" role="status">
      <i class="fa-solid fa-plug-circle-xmark" /> {t("offlineBanner")} {fetchedTime(fetchedAt)}
    </div>
  );
}

// Shown while the saved sign-in stands in for one the services cannot renew.
function SignInOfflineBanner() {
  const { t } = useServices();
  return (
    <div id="signin_offline_banner" role="status">
      <i class="fa-solid fa-user-clock" /> {t("signInOfflineBanner")}
    </div>
  );
}

export function Landing({ session, server, server_status, signInOffline, onOpenSettings }: Props) {
  const { app, t } = useServices();
  const [newsOpen, setNewsOpen] = useState(false);
  const [news, setNews] = useState<NewsReply>({});
  const live = useRef(true);

  const loadNews = () =>
    app
      .GetNews()
      .then((reply) => {
        if (live.current && reply) setNews(reply);
      })
      .catch((error) => console.warn("news not loaded", error));

  useEffect(() => {
    live.current = true;
    loadNews();
    return () => {
      live.current = false;
    };
  }, []);

  // News that could not load is asked for again each time the panel opens.
  const toggleNews = () => {
    if (!newsOpen && typeof news.news !== "string") loadNews();
    setNewsOpen(!newsOpen);
  };

  return (
    <div id="landingContainer" class={newsOpen ? "newsOpen" : undefined}>
      <div id="upper">
        <div class="left">
          <Logo />
        </div>
        <div class="content">
          {server?.offline && <OfflineBanner fetchedAt={server.offline.fetched_at} />}
          {signInOffline && <SignInOfflineBanner />}
        </div>
        <div class="right">
          <div id="rightContainer">
            <UserContent session={session} />
            <Media onOpenSettings={onOpenSettings} />
          </div>
        </div>
      </div>
      <NewsPanel reply={news} />
      <div id="lower">
        <div class="left">
          {server?.current && <ServerStatusView status={server_status} />}
        </div>
        <div class="center">
          <button id="newsButton" onClick={toggleNews}>
            <i class="fa-solid fa-chevron-up" />
            <span id="newsButtonText">{t(newsOpen ? "Back" : "News")}</span>
          </button>
        </div>
        <div class="right">
          <LaunchPanel current={server?.current} />
        </div>
      </div>
    </div>
  );
}
