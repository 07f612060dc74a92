// The landing screen of a signed-in player: logo and account at the top,
// server status, news toggle and launch panel at the bottom, news panel.
import { useEffect, useRef, useState } from "preact/hooks";
import avatarFallback from "../assets/avatar.png";
import logo from "../assets/logo.png";
import logoText from "../assets/logo_text.png";
import { community, headRender, userPage } from "../lib/community";
import type { Server, ServerStatus, Session } from "../lib/records";
import { act, useServices } from "./context";
import { LaunchPanel } from "./LaunchPanel";
import { isNewsError, NewsPanel } from "./NewsPanel";
import { ServerStatusView } from "./ServerStatus";

interface Props {
  session: Session;
  server?: Server | null;
  server_status?: ServerStatus | null;
}

function Logo() {
  const { t } = useServices();
  return (
    <div id="logo_container">
      <a class="navbar-brand" href={community.website}>
        <div class="navbar-brand-image">
          <img class="logoSeal" src={logo} alt="" />
          <img class="logoText" src={logoText} alt="" />
          <div id="updateAvailableTooltip">{t("Update Available")}</div>
        </div>
      </a>
    </div>
  );
}

// Activated from the keyboard too: the page cancels the key's own click.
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
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") signOut();
      }}
    >
      <i class="fa-solid fa-right-from-bracket" aria-hidden="true" />
    </button>
  );
}

function UserContent({ session }: { session: Session }) {
  const name = session.profile?.name ?? "";
  const id = session.profile?.id ?? "";
  const page = userPage(name);
  const avatar = id ? `url("${headRender(id)}"), url("${avatarFallback}")` : `url("${avatarFallback}")`;
  return (
    <div id="user_content">
      <div id="user_text">
        <a href={page}>{name}</a>
      </div>
      <a href={page} class="avatarLink">
        <div id="avatarContainer" style={{ "--avatar": avatar }}>
          <div id="avatarOverlay">
            <i class="fa-solid fa-up-right-from-square" />
          </div>
        </div>
      </a>
      <SignOutButton />
    </div>
  );
}

function Media() {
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
          <button id="settingsMediaButton" class="mediaButton" tabIndex={-1}>
            <i class="fa-solid fa-gear" />
            <span id="settingsTooltip">{t("Settings")}</span>
          </button>
        </div>
      </div>
      <div id="mediaDivider" />
      <div id="externalMedia">
        {links.map((link) => (
          <a id={link.id} class="mediaURL tooltip" href={link.href} key={link.id}>
            <span class="tooltiptext">{link.tip}</span>
            <i class={link.icon} />
          </a>
        ))}
      </div>
    </div>
  );
}

export function Landing({ session, server, server_status }: Props) {
  const { app, t } = useServices();
  const [newsOpen, setNewsOpen] = useState(false);
  const [news, setNews] = useState("");
  const [newsLoaded, setNewsLoaded] = useState(false);
  const live = useRef(true);

  const loadNews = () =>
    app
      .GetNews()
      .then((fragment) => {
        if (!live.current || typeof fragment !== "string") return;
        setNews(fragment);
        setNewsLoaded(!isNewsError(fragment));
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
    if (!newsOpen && !newsLoaded) loadNews();
    setNewsOpen(!newsOpen);
  };

  return (
    <div id="landingContainer" class={newsOpen ? "newsOpen" : undefined}>
      <div id="upper">
        <div class="left">
          <Logo />
        </div>
        <div class="content" />
        <div class="right">
          <div id="rightContainer">
            <UserContent session={session} />
            <Media />
          </div>
        </div>
      </div>
      <NewsPanel fragment={news} />
      <div id="lower">
        <div class="left">
          <ServerStatusView status={server_status} />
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
