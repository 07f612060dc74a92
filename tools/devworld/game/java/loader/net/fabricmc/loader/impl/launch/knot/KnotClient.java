package net.fabricmc.loader.impl.launch.knot;

import java.lang.reflect.Method;

/** The demo world's Fabric loader: announces itself and starts the game. */
public final class KnotClient {
  public static void main(String[] args) throws Exception {
    System.out.println("[demo fabric loader] starting the game");
    System.setProperty("orvane.demo.entry", KnotClient.class.getName());
    Class<?> game = Class.forName("net.minecraft.client.main.Main");
    Method main = game.getMethod("main", String[].class);
    main.invoke(null, (Object) args);
  }
}
