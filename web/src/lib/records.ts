// The state records as the page reads them. Every key may be missing or
// null: the page draws what it gets.

export interface EnvironmentInfo {
  buildType?: string;
  platform?: string;
  arch?: string;
}

export interface OAuthToken {
  access_token?: string;
  token_type?: string;
  refresh_token?: string;
  expiry?: string;
}

export interface Profile {
  id?: string;
  name?: string;
  access_token?: string;
  ms_token?: OAuthToken | null;
}

export interface Session {
  profile?: Profile | null;
  last_error?: unknown;
  first_run?: boolean;
}

export interface Progress {
  downloaded_bytes?: number;
  total_bytes?: number;
}

export interface ModpackVersions {
  minecraft?: string;
  modpack?: string;
  loader?: string;
}

export interface ModpackInfo {
  id?: string;
  logo?: string;
  name?: string;
  description?: string;
  versions?: ModpackVersions | null;
  kind?: number;
}

// The selected modpack's preparation: "" just selected, then validating,
// downloading, ready, running; error when the preparation failed.
export type ModpackState = "" | "validating" | "downloading" | "ready" | "running" | "error";

export interface ServerInfo {
  modpack?: ModpackInfo | null;
  state?: ModpackState;
  progress?: Progress | null;
  // The failure's text, and the same failure as a code the page words, with
  // its chain.
  error?: string | null;
  error_problem?: PlayerError | null;
  // The installed files check out though a host failed: offered with the
  // error, and once taken Play starts from them.
  play_installed?: boolean;
}

export interface Server {
  show_servers_selector?: boolean;
  is_loading?: boolean;
  list?: ModpackInfo[] | null;
  current?: ServerInfo | null;
  // Present while the list is the kept one (the sync service cannot be
  // reached): when it was fetched, in seconds since the epoch.
  offline?: { fetched_at?: number } | null;
}

// A failure as the native side reports it: a code (lib/errors.ts turns it
// into a message) and the technical chain, outermost first.
export interface PlayerError {
  code?: string;
  chain?: string[];
}

// A game that ended with a non-zero status; repair_java when the Java
// runtime may be at fault.
export interface GameExit {
  status?: number;
  repair_java?: boolean;
}

export interface ServerStatus {
  online?: boolean;
  players?: string[] | null;
}

// What a state asks the page to show over its screen: the update notice, or
// how the last sign-in ended.
export type Popup =
  | "updated"
  | "signin_expired"
  | "signin_unreachable"
  | "signin_timeout"
  | "signin_cancelled"
  | "signin_failed";

// The keys the bootstrap and logged-out states share; the logged-in state
// nests them under "state".
export interface BaseState {
  session?: Session | null;
  env?: EnvironmentInfo | null;
  popup?: Popup | null;
  // What went wrong behind the pop-up (signin_unreachable), with its chain.
  problem?: PlayerError | null;
}

export interface BootstrapState extends BaseState {
  component: "Bootstrap";
}

export interface LoggedOutState extends BaseState {
  component: "LoggedOut";
  login_redirect?: string | null;
}

export interface LoggedInState {
  component: "LoggedIn";
  // Its own component stays "Bootstrap" or "LoggedOut".
  state?: (BaseState & { component?: string }) | null;
  server?: Server | null;
  popup?: Popup | null;
  server_status?: ServerStatus | null;
  list_error?: PlayerError | null;
  game_exit?: GameExit | null;
  // Signed in with the saved sign-in while the sign-in services cannot be reached.
  signin_offline?: boolean;
  // Why the last start never ran the game.
  start_failed?: PlayerError | null;
}

// GetNews' answer: the news fragment, or why there is none.
export interface NewsReply {
  news?: string;
  problem?: PlayerError | null;
}

// A state as it arrives, before the screen table has recognised it.
export type StateObject = { component?: unknown; [key: string]: unknown };
